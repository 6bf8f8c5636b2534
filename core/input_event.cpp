// The input record and the keyboard focus (see input_event.h).
#include "core/input_event.h"

input_event input_current;
int32_t input_selection;
