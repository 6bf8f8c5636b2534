// The setup road: the setup screen in a window, run on the main thread.
#pragma once

void engine_run_setup_gui();
