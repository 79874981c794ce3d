// The daily backup copy of the user's register, %USERPROFILE%\Tolvik\base.dat, into
// %USERPROFILE%\Tolvik\backups, that the Task Scheduler task of the installer starts.
// tolvik-register.exe is a console program: started by the task itself it would open a
// console window on the user's desktop every day. This window program starts it with no
// console window, waits for it and ends with its exit status, which the Task Scheduler
// shows as the task's last result.
#include "RegisterBackup.h"
#include "Starter.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    return starter::backUpRegister(starter::registerFolder(), starter::ownFolder());
}
