#pragma once
// A picture's own scale beside the catalogue: the note our writers put in
// the file, the scale read back from a file, and the catalogue's entry of a
// picture's scale.

#include <optional>

#include "base/PictureScale.h"
#include "imagelib/FileTags.h"
#include "scales/Mastmetods.h"

// The scale of a catalogue slot as a picture keeps it.
base::PictureScale PictureScaleOf(const ScaleEntry &e);
// The catalogue's active scale (none when the catalogue is empty).
base::PictureScale ActivePictureScale(const MastBase &base);
// Dots per metre of the scale: 0 for a pixel scale or none.
double DotsPerMetreOf(const base::PictureScale &s);

// The note of the scale as the files carry it, one line:
//   ImMensur scale: value=0.5; unit=-6 (мкм); name=Объектив 10x
// empty for no scale.
QString ScaleNoteText(const base::PictureScale &s);
// The scale of the first of `texts` that holds such a note (the note may
// stand among other lines of a comment).
std::optional<base::PictureScale> ParseScaleNote(const QStringList &texts);

// The scale of an opened file: its note (the value wins over the name); else
// the catalogue's first scale whose resolution is the file's as that format
// stores it (both directions the same); else none.
base::PictureScale ScaleOfFile(const imagelib::FileTags &tags, const MastBase &base);

// The catalogue slot that is `s`: the same unit and value as the catalogue
// stores it (float32), the one of the same name first; -1 when none.
int CatalogueIndexOf(const MastBase &base, const base::PictureScale &s);

// The catalogue entry for a picture's scale that is not in the catalogue:
// its name (127 characters at most), value and unit, the bar length of a
// new scale.
ScaleEntry EntryOfPictureScale(const base::PictureScale &s);

// The words for the user: "Объектив 10x, 0,5 мкм" (a nameless scale by
// its value alone).
QString PictureScaleText(const base::PictureScale &s);
