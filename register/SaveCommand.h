// The save that ends every change; the main window implements it and reports its failures.
#pragma once

namespace tickets {

class SaveCommand
{
public:
    virtual ~SaveCommand() = default;
    // Writes the register file; a failure is shown to the user, never returned.
    virtual void Save() = 0;
};

} // namespace tickets
