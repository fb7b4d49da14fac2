// A desktop of the tests' own, shown by Wine as a virtual desktop.
//
// Without a window manager on the display, Wine waits two seconds for every
// top-level window it hides (each closed message box, each program exit) to be
// withdrawn by the manager that is not there. Windows of a virtual desktop are
// not managed, so nothing waits; and no other program's windows are in sight.
#pragma once

namespace halvik::gui {

// Moves this thread to the tests' desktop, once; programs started afterwards
// open their windows there. Must run before the thread has windows or hooks.
// False if the desktop could not be used (the tests then run on the default one).
bool EnterTestDesktop();

}  // namespace halvik::gui
