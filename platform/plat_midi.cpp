/*
 * Walks the ALSA sequencer's clients and the ports of each, and sorts the port names into inputs
 * and outputs by what the ports allow. Listing first installs the silent error handler, which then
 * stays in place for the whole process.
 */
#include "platform/plat_midi.h"

#include <alsa/asoundlib.h>

// ALSA reports a missing sound card or sequencer on stderr by itself, in
// several lines at every open; for us that only means no sound or no MIDI,
// which the engine logs once in its own words.
static void quiet_alsa_errors(const char *, int, const char *, int, const char *, ...)
{
}

void plat_alsa_quiet()
{
    snd_lib_error_set_handler(quiet_alsa_errors);
}

plat_midi_ports plat_midi_list_ports()
{
    plat_midi_ports ports;
    plat_alsa_quiet();
    snd_seq_t *seq = nullptr;
    if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0) {
        // Drops the configuration ALSA caches globally when opening; both ways out do this.
        snd_config_update_free_global();
        return ports;
    }
    snd_seq_client_info_t *client;
    snd_seq_port_info_t *port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query moves to the next higher id, so -1 makes it begin at client 0.
    snd_seq_client_info_set_client(client, -1);
    const unsigned midi_types =
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_SYNTH | SND_SEQ_PORT_TYPE_APPLICATION;
    const unsigned readable = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    while (snd_seq_query_next_client(seq, client) >= 0) {
        int id = snd_seq_client_info_get_client(client);
        // Leaves out ALSA's own system client and the client this handle created.
        if (id == SND_SEQ_CLIENT_SYSTEM || id == snd_seq_client_id(seq))
            continue;
        snd_seq_port_info_set_client(port, id);
        // Starts the port walk afresh for each client.
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            if (!(snd_seq_port_info_get_type(port) & midi_types))
                continue;
            unsigned caps = snd_seq_port_info_get_capability(port);
            std::string name = std::string(snd_seq_client_info_get_name(client)) + ":" +
                               snd_seq_port_info_get_name(port);
            // Both bits are needed: reading and subscribing. A port that also passes the write
            // test lands in both lists.
            if ((caps & readable) == readable)
                ports.inputs.push_back(name);
            if ((caps & writable) == writable)
                ports.outputs.push_back(name);
        }
    }
    snd_seq_close(seq);
    snd_config_update_free_global();
    return ports;
}
