// Stands in for Windows' schtasks.exe where the Task Scheduler refuses a task: says so on
// its standard error, as schtasks does, and ends with 1.
#include <windows.h>

int wmain()
{
    static const char message[] = "ERROR: Access is denied.\r\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), message, sizeof message - 1, &written, nullptr);
    return 1;
}
