// The launch pad against a recording output, and the launcher banks fired
// by key, by pad and by the playlist's auto-change.
#include "show_fixture.h"

#include "core/pack_writer.h"
#include "mixer/mixer.h"
#include "platform/plat_midi.h"
#include "show/midi.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

// Records every short message as its three bytes.
class fake_midi_output : public plat_midi_output {
public:
    void short_message(uint8_t status, uint8_t data1, uint8_t data2) override
    {
        sent.push_back({status, data1, data2});
    }
    std::vector<std::array<uint8_t, 3>> sent;
};

pack_member text_member(const std::string &name, const std::string &text)
{
    return {name, std::vector<uint8_t>(text.begin(), text.end())};
}

const char list_name[] = "morphotrack\\launcher\\list.txt";

class midi_launchpad_test : public show_test {
protected:
    void SetUp() override
    {
        show_test::SetUp();
        midi_launch_out = &out;
        launchpad_page = 0;
        midi_launcher_clear();
        playlist_scene_fade = midi_playlist_fade_record{};
        launchpad_refresh_request = false;
    }
    void TearDown() override
    {
        midi_launch_out = nullptr;
        launchpad_page = 0;
        midi_launcher_clear();
        playlist_scene_fade = midi_playlist_fade_record{};
        for (launchpad_slot &s : launchpad_pads)
            s = launchpad_slot{};
        launchpad_refresh_request = false;
        show_test::TearDown();
    }
    fake_midi_output out;
};

// The start-up's fixed part: the grid darkened, then page buttons and
// right-hand buttons of page 0, sub-page 0.
std::vector<std::array<uint8_t, 3>> startup_bytes()
{
    std::vector<std::array<uint8_t, 3>> v;
    for (uint8_t r = 0; r < 8; r++)
        for (uint8_t c = 0; c < 8; c++)
            v.push_back({0x90, (uint8_t)(r * 16 + c), 0x0C});
    for (uint8_t p = 0; p < 8; p++)
        v.push_back({0xB0, (uint8_t)(104 + p), (uint8_t)(p == 0 ? 19 | 0x0C : 0x0C)});
    for (uint8_t r = 0; r < 8; r++)
        v.push_back({0x90, (uint8_t)(r * 16 + 8), (uint8_t)(r == 0 ? 3 | 0x0C : 0x0C)});
    return v;
}

TEST_F(midi_launchpad_test, missing_list_logs_and_sends_only_the_startup_lights)
{
    pack_fixture pack(std::vector<pack_member>{});
    midi_launchpad_init();
    EXPECT_TRUE(log.contains("launcher list access error"));
    EXPECT_EQ(out.sent, startup_bytes());
}

TEST_F(midi_launchpad_test, startup_reads_the_list_and_lights_the_sources_page)
{
    pack_fixture pack({
        text_member(list_name, "# sources first\r\n$scene,sources\n$line,7\n_ a.txt\n_ b.txt\n"
                               "$scene,records\n_ one.crs\n"),
        text_member("morphotrack\\launcher\\sources\\a.txt", "source,down,black"),
        text_member("morphotrack\\launcher\\sources\\b.txt", "source,up,black"),
        text_member("morphotrack\\launcher\\records\\one.crs", "mixer,blur,3"),
    });
    midi_launchpad_init();
    EXPECT_EQ(launchpad_pads[7 * 8 + 0].text, "source,down,black");
    EXPECT_EQ(launchpad_pads[7 * 8 + 1].text, "source,up,black");
    EXPECT_EQ(launchpad_pads[4 * 64].text, "mixer,blur,3");
    EXPECT_EQ(launchpad_names[4 * 64], "morphotrack\\launcher\\records\\one.crs");
    EXPECT_EQ(launchpad_records_count, 1);

    auto expected = startup_bytes();
    // Page 0's refresh: a held pad in the unlit colour, the rest dark.
    for (uint8_t k = 0; k < 8; k++)
        for (uint8_t j = 0; j < 8; j++)
            expected.push_back({0x90, (uint8_t)(k * 16 + j), (uint8_t)(k == 7 && j < 2 ? 1 | 0x0C : 0x0C)});
    EXPECT_EQ(out.sent, expected);

    // A press lights the pad in the page's lit colour and remembers it; the
    // next press sends the remembered one back in the unlit colour.
    out.sent.clear();
    midi_launchpad_input(0x90, 7 * 16 + 0, 127);
    midi_launchpad_input(0x90, 7 * 16 + 1, 127);
    EXPECT_EQ(out.sent, (std::vector<std::array<uint8_t, 3>>{
                            {0x90, 0x70, 3 | 0x0C}, {0x90, 0x70, 1 | 0x0C}, {0x90, 0x71, 3 | 0x0C}}));
    // A page button changes the page and asks for a refresh.
    midi_launchpad_input(0xB0, 108, 127);
    EXPECT_EQ(launchpad_page, 4);
    EXPECT_TRUE(launchpad_refresh_request.load());
}

TEST_F(midi_launchpad_test, list_edge_cases_load_what_they_can_and_log_the_rest)
{
    std::vector<pack_member> members;
    std::string list = "$scene,sources\n$line,7\n";
    for (int i = 0; i < 9; i++) {
        list += "_ s" + std::to_string(i) + ".txt\n";
        members.push_back(text_member("morphotrack\\launcher\\sources\\s" + std::to_string(i) + ".txt",
                                      "source " + std::to_string(i)));
    }
    list += "$line,7\n_ s0.txt\n";                  // already taken: logged, position stays
    list += "$line,9\n_ missing.txt\n";             // not in the pack: logged
    list += "_ ..\\..\\secret.txt\n";               // outside the data folder: refused
    list += "garbage line without meaning\n$load,x\n;comment\n";
    list += "$scene,records\n";
    for (int i = 0; i < 65; i++) {
        list += "_ r" + std::to_string(i) + ".crs\n";
        members.push_back(text_member("morphotrack\\launcher\\records\\r" + std::to_string(i) + ".crs",
                                      "log,r" + std::to_string(i)));
    }
    list += std::string(300, 'x') + "\n";           // cut at 254 characters, both halves ignored
    list += "\x0f_ never.crs\n";                    // 0x0F ends the file
    members.push_back(text_member(list_name, list));
    pack_fixture pack(members);
    midi_launchpad_init();

    // Sources: row 7, then the ninth (column 8) is scene 1's first pad.
    EXPECT_EQ(launchpad_pads[56].text, "source 0");
    EXPECT_EQ(launchpad_pads[63].text, "source 7");
    EXPECT_EQ(launchpad_pads[64].text, "source 8");
    EXPECT_TRUE(log.contains("launcher source: assigning morphotrack\\launcher\\sources\\s0.txt on already taken target"));
    EXPECT_TRUE(log.contains("launcher source: error loading target morphotrack\\launcher\\sources\\missing.txt"));
    EXPECT_EQ(launchpad_pads[64 + 8].kind, 0);      // the missing file's and the refused name's pad
    // Records: 64 fill scene 4, the 65th lands in scene 5, row 0, column 1.
    for (int i = 0; i < 64; i++)
        EXPECT_EQ(launchpad_pads[4 * 64 + i].text, "log,r" + std::to_string(i));
    EXPECT_EQ(launchpad_pads[5 * 64 + 0].kind, 0);
    EXPECT_EQ(launchpad_pads[5 * 64 + 1].text, "log,r64");
    EXPECT_EQ(launchpad_records_count, 65);
}

// The same launcher item fired by its key, by its pad on the records page
// and by the playlist's auto-change leaves the same events and payload.
TEST_F(midi_launchpad_test, firing_by_key_pad_and_autochange_records_the_same)
{
    playlist_scene_fade = {1, 1000, 5, 7};          // motion fade, 1 s
    auto fill = [] {
        midi_launcher_clear();
        midi_launcher_item &it = midi_launcher.items[0][3];
        it.enable[0] = it.enable[1] = 1;
        it.text = "intro";
        it.payload = "log,intro";
        it.key = 60;
    };
    launchpad_pads[4 * 64 + 3] = {1, "log,intro", 0};

    struct outcome {
        std::vector<std::string> events;
        std::string payload;
        int32_t due;
        bool operator==(const outcome &) const = default;
    };
    auto fire = [&](const std::function<void()> &how) {
        records_free_all();
        fill();
        engine_time = 2000;
        how();
        return outcome{show_events(), launcher_pending.payload, launcher_pending.due};
    };
    outcome by_key = fire([] { midi_launcher_fire_key(60); });
    outcome by_pad = fire([] {
        launchpad_page = 4;
        midi_launchpad_input(0x90, 3, 127);
    });
    outcome by_autochange = fire([] {
        midi_launcher.autochange = 1;
        midi_launcher.interval = 100;
        midi_launcher.last_index = -1;
        mixer_playlist_step(10);
    });
    EXPECT_EQ(by_key.events, (std::vector<std::string>{"2000 fx_scene_fade 1000,motion,7"}));
    EXPECT_EQ(by_key.payload, "log,intro");
    EXPECT_EQ(by_key.due, 2501);
    EXPECT_EQ(by_pad, by_key);
    EXPECT_EQ(by_autochange, by_key);

    // Out-of-range numbers are refused; an unknown key fires nothing.
    records_free_all();
    midi_launcher_fire(8, 0);
    midi_launcher_fire(0, 64);
    midi_launcher_fire_key(61);
    EXPECT_TRUE(log.contains("launcher: no item 0 in bank 8"));
    EXPECT_TRUE(log.contains("launcher: no item 64 in bank 0"));
    EXPECT_TRUE(show_events().empty());
}

// The production's own list: every pad loads, nothing is logged as missing.
TEST_F(midi_launchpad_test, the_sample_production_list_loads_cleanly)
{
    // The members are named from inside the folder: give them their place.
    std::vector<pack_member> members = members_of_dir(MORPHOTRACK_SOURCE_DIR "/data/pack/morphotrack/launcher");
    for (pack_member &m : members)
        m.name = "morphotrack\\launcher\\" + m.name;
    pack_fixture placed(members);
    midi_launchpad_init();
    for (const std::string &line : log.lines())
        EXPECT_EQ(line.find("launcher"), std::string::npos) << line;
    EXPECT_EQ(launchpad_pads[0].text.substr(0, 17), "source,down,black");
    EXPECT_EQ(launchpad_pads[1].text.substr(0, 15), "source,up,black");
    EXPECT_EQ(launchpad_records_count, 3);
}

TEST_F(midi_launchpad_test, preset_command_finds_an_item_by_its_text)
{
    midi_launcher_item &it = midi_launcher.items[1][5];
    it.enable[0] = 1;
    it.text = "finale";
    it.payload = "log,finale";
    engine_time = 300;
    records_launcher_find("fin");
    EXPECT_EQ(launcher_pending.payload, "log,finale");
    EXPECT_EQ(launcher_pending.due, 300);
}

} // namespace
