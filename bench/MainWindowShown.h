// Shows the main window and waits until its first paint is done: the moment the user sees
// the program started.
#pragma once

namespace mainwindow {
class TForm1;
}

namespace bench {

// Returns false when the grid was not painted within timeoutMs.
bool showMainWindow(mainwindow::TForm1 &form1, int timeoutMs = 60000);

} // namespace bench
