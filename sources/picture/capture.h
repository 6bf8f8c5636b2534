// The capture source's ring, for tests and benchmarks: the conversion a
// device's frame goes through and the slots it lands in.
//
// Threads: capture_store_frame runs on the device's thread (or a test's)
// and takes the ring's lock; capture_write_index takes it too; the other
// readers take no lock and serve tests between renders.
#pragma once

#include <cstddef>
#include <cstdint>

// One delivered frame into the next slot; nothing unless the ring is
// ready, a channel uses the source, the ring is not frozen and the buffer
// covers a whole frame of the stream's format.
void capture_store_frame(const uint8_t *data, size_t length);
// The device opened at load (synthetic tests deliver through it); null
// when none.
struct plat_capture_device *capture_device();
int32_t capture_ring_count();
// The slot of the newest frame (under the lock: the device may be storing).
int32_t capture_write_index();
int32_t capture_display_path();
// Slot k (width x height pixels, bottom image row first); null when the
// ring has no such slot.
const uint32_t *capture_slot(int32_t k);
// Users of the source (channels that sent msg_reset and not msg_deactivate).
int32_t capture_users();
