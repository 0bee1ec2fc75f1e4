#pragma once
// Names for the assistive technologies: a tool button shows only its icon
// and a check box's short caption says little; each is named by its hint.

class QObject;

namespace base {

// From now on every tool button and check box of the program that has no
// accessible name of its own takes its hint (or, without one, its text) as
// it is first shown. Once per application; later calls do nothing.
void NameButtonsByTheirHints();

}  // namespace base
