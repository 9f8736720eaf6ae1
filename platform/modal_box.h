// Message boxes and helper dialogs in front of the program's windows. While
// one is open (they nest, and any thread may open one) the windows hold no
// pointer grab, lose their keep-above state so that the box can lie over
// them, and take no input: what reaches them meanwhile is dropped, as for
// the owner of a task-modal box.
#pragma once

#include <string>
#include <vector>

void BeginModalBox();
void EndModalBox();

class ModalBoxScope {
public:
    ModalBoxScope() { BeginModalBox(); }
    ~ModalBoxScope() { EndModalBox(); }
    ModalBoxScope(const ModalBoxScope&) = delete;
    ModalBoxScope& operator=(const ModalBoxScope&) = delete;
};

bool IsModalBoxOpen();

// The window a dialog belongs to: its X window id (0 when none is known) and
// its centre on the screen. In the map program the first shown window; in a
// helper program what the map handed on (TVL_DIALOG_OWNER in the environment,
// the centre line of the exchange file). Any thread.
unsigned long DialogOwnerXWindow();
bool DialogOwnerCentre(int* x, int* y);
// A helper program takes the map window's centre from its exchange file.
void SetDialogOwnerCentre(int x, int y);
// What the dialog tools are told so that their window lies in front of the
// owner, centred over it: zenity is made its modal dialog, yad keeps above
// and is placed (its window width x height).
std::vector<std::string> ZenityOwnerArguments();
std::vector<std::string> YadOwnerArguments(int width, int height);
