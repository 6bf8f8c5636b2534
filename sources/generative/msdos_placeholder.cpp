// Stands in for the ms-dos source's graphics output until its paint is
// built: nothing is drawn.
#include "sources/generative/msdos_machine.h"

void msdos_graphics_output(uint32_t *) {}
