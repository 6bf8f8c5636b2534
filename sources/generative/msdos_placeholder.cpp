// Stands in for the ms-dos source's side of the PC machine until that
// source is built: INT n goes straight to the BIOS's own handler, the host
// service does nothing and nothing is drawn.
#include "sources/generative/msdos_machine.h"

void msdos_int_service(uint8_t n)
{
    msdos_interrupt(n);
}

void msdos_host_service(uint8_t) {}

void msdos_graphics_output(uint32_t *) {}
