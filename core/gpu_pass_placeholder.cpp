// Stands in for the OpenGL pass until it is built: no context, no pass.
#include "core/gpu_pass.h"

bool gpu_context_create(int32_t, int32_t)
{
    return false;
}
void gpu_hidden_windows_create(int32_t, int32_t) {}
void gpu_shader_files_load() {}
int32_t gpu_pass_input_channel()
{
    return -1;
}
int32_t gpu_pass_mix_point()
{
    return -1;
}
void gpu_pass_run(void *) {}
void gpu_context_release() {}
void gpu_pass_off() {}
