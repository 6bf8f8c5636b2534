// Pallux for Fenwater: the timeline script of the sample production.
// The timeline natives fill the show's table from here; until they exist
// this script only names the production.
var production = "Pallux";
var bpm = 94;
