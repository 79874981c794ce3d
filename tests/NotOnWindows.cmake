# The tests that mean nothing on Windows, or test what the Windows build does another way,
# by folder or by test name, each with its reason. tests/win32 holds the Windows forms.
tolvik_not_on_windows("POSIX fault injection (system-call faults, small file systems, signals); the Windows save is killed in win32_RegisterSave"
  faults)
tolvik_not_on_windows("the Debian package" packaging)
tolvik_not_on_windows("LibreOffice, which reads the exported tables back, is a Debian program"
  tools_SpreadsheetRoundTrip tools_WorkbookSheets)
tolvik_not_on_windows("POSIX modes, owners, groups, links and users of what tolvik-register writes; the Windows forms are tested in win32_ToolFiles"
  tools_OutputAndLinks)
tolvik_not_on_windows("POSIX modes, extended attributes and links of the copies, and backups stopped and watched through /proc; the Windows backup, its rotation and kills mid-copy are tested in win32_ToolFiles"
  tools_Backup)
tolvik_not_on_windows("POSIX fault injection into tolvik-register's system calls"
  tools_ToolSyscallFaults)
tolvik_not_on_windows("a named pipe and a register only root may read, as nobody"
  tools_RegisterChunks)
tolvik_not_on_windows("/dev/full, a device that is always full; Windows has none"
  tools_LostOutput)
tolvik_not_on_windows("a named pipe and /dev/stdout as the workbook's output, read back by Python and LibreOffice"
  tools_WorkbookStream)
tolvik_not_on_windows("POSIX owners, groups, modes and links of the register"
  register_RegisterFileMode)
tolvik_not_on_windows("POSIX file locks, link owners and users; the Windows lock file is tested in win32_RegisterLock"
  register_RegisterLock)
tolvik_not_on_windows("a CUPS server of the test's own" receipts_CupsPrinting)
tolvik_not_on_windows("an X server, a window manager and a taskbar of the test's own, as root and nobody"
  windows_ShopDesktop)
tolvik_not_on_windows("POSIX folders, links and sockets on the way to the register"
  register_RegisterPlace)
tolvik_not_on_windows("POSIX pending files: unnamed files, links, owners, modes and extended attributes"
  register_PendingFile)
tolvik_not_on_windows("frames of the offscreen platform: Qt for Windows gives its offscreen windows frames 4 px larger than the test's arithmetic expects, and moves them on showing; the Windows placement needs a check on a real Windows desktop"
  windows_WindowPlacement)
tolvik_not_on_windows("the POSIX file calls' pieces; the Windows save's calls are recorded in crash_PowerCutWindows"
  platform_FileCalls)
