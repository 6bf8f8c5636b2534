#include "platform/plat_system.h"
#include "platform/plat_video_thread.h"

#include <SDL.h>
#include <fcntl.h>
#include <spawn.h>
#include <pmmintrin.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

void plat_set_ftz_daz()
{
    _mm_setcsr(_mm_getcsr() | 0x8040);
}

bool plat_ftz_daz_set()
{
    return (_mm_getcsr() & 0x8040) == 0x8040;
}

// The lock descriptor stays open for the life of the process; closing it
// (or dying) releases the flock.
static int instance_fd = -1;

std::string plat_instance_lock_path(const char *name)
{
    std::string file;
    for (const char *p = name; *p; p++)
        file += (*p == ' ' || *p == '/') ? '-' : (char)tolower((unsigned char)*p);
    const char *dir = getenv("XDG_RUNTIME_DIR");
    if (dir && *dir)
        return std::string(dir) + "/" + file + ".lock";
    const char *tmp = getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/" + file + "-" +
           std::to_string((unsigned)getuid()) + ".lock";
}

bool plat_instance_acquire(const char *name)
{
    std::string path = plat_instance_lock_path(name);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;    // no place for a lock file: do not keep the show from starting
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return errno != EWOULDBLOCK;
    }
    instance_fd = fd;
    return true;
}

void plat_instance_release()
{
    if (instance_fd >= 0) {
        close(instance_fd);
        instance_fd = -1;
    }
}

static bool display_available()
{
    const char *x = getenv("DISPLAY");
    const char *w = getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// The words a box shown for another process takes from its environment.
static constexpr const char *box_mark = "MORPHOTRACK_MESSAGE_BOX", *box_title = "MORPHOTRACK_MESSAGE_BOX_TITLE",
                            *box_text = "MORPHOTRACK_MESSAGE_BOX_TEXT";

// Set by plat_message_box_serve: this program shows its boxes in a process
// of their own.
static bool boxes_apart;

bool plat_message_box_serve()
{
    if (!getenv(box_mark)) {
        boxes_apart = true;
        return false;
    }
    const char *title = getenv(box_title), *text = getenv(box_text);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "", nullptr);
    return true;
}

// Shows the box in this program started again (plat_message_box_serve) and
// waits for it, looking at the quit signals every few milliseconds; false
// when it could not be started.
static bool message_box_apart(const char *text, const char *title)
{
    std::vector<std::string> vars;
    for (char **e = environ; *e; e++)
        if (strncmp(*e, box_mark, strlen(box_mark)) != 0)
            vars.emplace_back(*e);
    vars.push_back(std::string(box_mark) + "=1");
    vars.push_back(std::string(box_title) + "=" + title);
    vars.push_back(std::string(box_text) + "=" + text);
    std::vector<char *> env;
    for (std::string &v : vars)
        env.push_back(v.data());
    env.push_back(nullptr);
    char name[] = "morphotrack";
    char *argv[] = {name, nullptr};
    pid_t pid;
    if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, argv, env.data()) != 0)
        return false;
    const struct timespec step = {0, 20'000'000};
    for (;;) {
        int status;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (plat_quit_signal_seen()) {
            kill(pid, SIGTERM);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return true;
        }
        nanosleep(&step, nullptr);
    }
}

void plat_message_box(const char *text, const char *title)
{
    fprintf(stderr, "%s: %s\n", title, text);
    if (!display_available())
        return;
    // SDL's box returns only when it is clicked, and nobody may be at the
    // screen (a show under Xvfb, a machine run from afar): in a process of
    // its own it still ends at a Ctrl-C or SIGTERM, and the program goes on
    // as after a click, to end in order.
    if (boxes_apart && message_box_apart(text, title))
        return;
    plat_video_thread_note("plat_message_box");
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr);
}

std::string plat_program_path()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = 0;
    return buf;
}

std::string plat_current_dir()
{
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf))
        return {};
    return buf;
}

std::string plat_path(const std::string &data_name)
{
    std::string p = data_name;
    for (char &c : p)
        if (c == '\\')
            c = '/';
    return p;
}

int plat_open_read(const char *path)
{
    return open(plat_path(path).c_str(), O_RDONLY | O_CLOEXEC);
}

int plat_fd_from_bytes(const char *name, const void *data, size_t size)
{
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char *p = static_cast<const char *>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return -1;
        }
        p += n;
        left -= (size_t)n;
    }
    lseek(fd, 0, SEEK_SET);
    return fd;
}

void plat_close(int fd)
{
    if (fd >= 0)
        close(fd);
}

int plat_open_append(const char *path)
{
    return open(plat_path(path).c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

int plat_open_update(const char *path)
{
    return open(plat_path(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

bool plat_write_all(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= (size_t)n;
    }
    return true;
}

bool plat_write_file_atomic(const std::string &path, const void *data, size_t size)
{
    std::string real = plat_path(path);
    std::string tmp = real + ".tmp" + std::to_string((unsigned)getpid());
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(data, 1, size, f) == size;
    ok = (fflush(f) == 0) && ok;
    ok = (fsync(fileno(f)) == 0) && ok;
    ok = (fclose(f) == 0) && ok;
    if (!ok || rename(tmp.c_str(), real.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool plat_create_exclusive(const std::string &path)
{
    std::string real = plat_path(path);
    for (size_t slash = real.find('/', 1); slash != std::string::npos; slash = real.find('/', slash + 1))
        mkdir(real.substr(0, slash).c_str(), 0777);
    int fd = open(real.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

std::vector<std::string> plat_list_files(const std::string &folder, const std::string &extension)
{
    std::vector<std::string> names;
    std::string real = plat_path(folder);
    DIR *dir = opendir(real.c_str());
    if (!dir)
        return names;
    std::string tail = "." + extension;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() <= tail.size() || strcasecmp(name.c_str() + name.size() - tail.size(), tail.c_str()) != 0)
            continue;
        struct stat st;
        if (stat((real + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool plat_read_all(int fd, std::string &out)
{
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(buffer, (size_t)n);
    }
}

int64_t plat_ticks_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void plat_sleep_ms(int ms)
{
    timespec ts{ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

bool plat_copy_mode(const std::string &from, const std::string &to)
{
    struct stat st;
    if (stat(from.c_str(), &st) != 0)
        return false;
    return chmod(to.c_str(), st.st_mode & 07777) == 0;
}

std::tm plat_local_time()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

static volatile std::sig_atomic_t quit_signal_seen;

static void quit_signal_handler(int)
{
    quit_signal_seen = 1;
}

// The program installs the handlers first thing, so that a Ctrl-C or a
// SIGTERM that comes while it is still starting (opening the pack, loading)
// is kept and ends the run in order once the loop looks, instead of killing
// the process; the later installs by the run loops keep what was seen.
void plat_quit_signals_install()
{
    static bool installed;
    if (!installed)
        quit_signal_seen = 0;
    installed = true;
    struct sigaction action{};
    action.sa_handler = quit_signal_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void plat_quit_request()
{
    quit_signal_seen = 1;
}

bool plat_quit_signal_seen()
{
    return quit_signal_seen != 0;
}

bool plat_path_exists(const std::string &path)
{
    struct stat st;
    return !path.empty() && stat(plat_path(path).c_str(), &st) == 0;
}

bool plat_spawn(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    return posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) == 0;
}

bool plat_clipboard_set(const char *text)
{
    return SDL_WasInit(SDL_INIT_VIDEO) && SDL_SetClipboardText(text ? text : "") == 0;
}
