// Pallux for Fenwater: the timeline script of the sample production.
// 48 bars at 94 beats per minute; a preset every eight bars (four for the
// intro), some entered through a scene fade, shorter ones between them,
// and "end" after the last bar.
var production = "Pallux";
var bpm = 94;
var beat = 60000.0 / bpm;   // 638.3 ms (integers would divide whole)
var bar = beat * 4;

function at_bar(n) {
    return int(n * bar);
}

// Presets time their own lines by the beat.
cmd(0, "$define,beat," + int(beat));
cmd(0, "$define,bar," + int(bar));

// time, preset file, fade length, fade type (0 cross, 1 adds, 2 blow,
// 3 stripe_shift, 4 block_move, 5 motion, 6 adds_blur, 7 banner), fade
// parameter. spark, emblem, glow and dusk only start overlays over the
// scene that plays. The presets between the scenes (stripes to offset) mix
// the up channel in through a fader mode for a bar or two and hand fader 1
// back to cross at 0; combos puts the stored posteffect combos on the
// blocks, at once, cross-faded and by autochange; fold and veil run the down channel's posteffects for
// four bars (tint for two) and end with "init"; layers puts alfapic on the
// down channel over the sparks for three bars. picblur plays its
// pictures in both channels for bar 21. jsbars and jscollage hand the
// down channel to drawing scripts (the spectrum bars, the tile collage of the
// up channel). walks runs the picture walks on the down channel through
// the drive's last three bars and leaves the drive's amber behind. lens,
// plane and cells bend the down channel's picture for two bars each: a lens
// at the mouse and a sphere, a turning plane and a kaleidoscope, smooth
// cells and swapped blocks. mesh, gradient and flock run the down channel's
// posteffects for two bars each: triangles, gradients over the walks and an
// animated sprite over the finale. contour, relief, closeup and tiles run
// the down channel's neighbourhood filters and zooms (contour and relief
// for two bars, closeup and tiles for six beats) where no other preset
// holds its posteffects, and end with "init". smear, hues and warp play the
// master effects over the scene for a bar: the motion and gausian blurs,
// colorize with a key band, and time distortion through the ring fader map.
// copper, izocube and mtadist take the up channel for the second bar of
// mesh, gradient and tint, the mix leaning up: raster bars (a beat of them
// through the ring map's time distortion), a rippling box field, and the
// tower picture, then the down channel, stretched to the music.
// models hands the down channel to the 3D model viewer from bar 33: a
// textured sphere in wire and dots beside the flat morph sequence, joined
// by merge lines over the trails of its kept frame.
timeline(at_bar(0), "intro.crs");
timeline(at_bar(1), "contour.crs");
timeline(at_bar(2), "jsbars.crs");
// The bars' code editor opens over them (left Ctrl + C) and closes again.
cmd(at_bar(2) + int(beat), "key_down,down,lctrl-c");
cmd(at_bar(4) - int(beat), "key_down,down,lctrl-c");
// tube (bar 3) and glyphs (bar 7) run the screen-look and cell stages on
// the down channel for a bar and a half each, in half-bar steps, between
// contour and relief and after relief.
timeline(at_bar(3), "tube.crs");
timelineXF(at_bar(4), "pulse.crs", 1000, 0, 0);
timeline(at_bar(5), "relief.crs");
timeline(at_bar(6), "stripes.crs");
timeline(at_bar(7), "glyphs.crs");
timelineXF(at_bar(8), "spark.crs", 1500, 4, 300);
timeline(at_bar(9), "layers.crs");
timeline(at_bar(10), "mesh.crs");
timeline(at_bar(11), "copper.crs");
timelineXF(at_bar(12), "drive.crs", 2000, 5, 0);
timeline(at_bar(13), "walks.crs");
timeline(at_bar(14), "gradient.crs");
timeline(at_bar(15), "izocube.crs");
timelineXF(at_bar(16), "emblem.crs", 1500, 3, 1);
timeline(at_bar(16), "ringmap.crs");
timeline(at_bar(17), "tiles.crs");
timelineXF(at_bar(18), "trails.crs", 1000, 0, 0);
timeline(at_bar(19), "fold.crs");
timelineXF(at_bar(20), "echo.crs", 1500, 2, 0);
timeline(at_bar(21), "picblur.crs");
timeline(at_bar(22), "lumakey.crs");
timeline(at_bar(23), "smear.crs");
timelineXF(at_bar(24), "blocks.crs", 1500, 0, 0);
timeline(at_bar(24) + int(beat), "combos.crs");
// atlas puts the vector world on the up channel over the combos for a bar.
timeline(at_bar(25), "atlas.crs");
timelineXF(at_bar(26), "streaks.crs", 1000, 0, 0);
timeline(at_bar(26), "lumacut.crs");
timeline(at_bar(27), "hues.crs");
timelineXF(at_bar(28), "mirror.crs", 1500, 1, 0);
timeline(at_bar(29), "lens.crs");
timeline(at_bar(30), "jscollage.crs");
timeline(at_bar(31), "plane.crs");
timelineXF(at_bar(32), "glow.crs", 2000, 7, 4);
timeline(at_bar(33), "models.crs");
timeline(at_bar(33), "warp.crs");
timeline(at_bar(34), "tint.crs");
timeline(at_bar(35), "mtadist.crs");
timelineXF(at_bar(36), "peak.crs", 2000, 0, 0);
timeline(at_bar(37), "cells.crs");
timeline(at_bar(38), "addsatur.crs");
// The maker-named 3D effect takes the whole output for the phrase of bar 38
// ("quenda" switches it on, and off again).
cmd(at_bar(38), "quenda");
cmd(at_bar(39), "quenda");
timeline(at_bar(39) + int(beat), "closeup.crs");
timelineXF(at_bar(40), "tape.crs", 1500, 0, 0);
timeline(at_bar(41), "veil.crs");
timeline(at_bar(42), "offset.crs");
timelineXF(at_bar(43), "schemes.crs", 1000, 0, 0);
timeline(at_bar(44), "finale.crs");
timeline(at_bar(45) + int(beat), "flock.crs");
timeline(at_bar(46), "dusk.crs");
cmd(at_bar(48) + 500, "end");

// Esc and the window's close button: the show ends at once.
function quit(t) {
    cmd(t, "end");
}
