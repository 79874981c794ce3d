// The screens before start-up on Windows: each monitor's work area and the scale set for it in
// the display settings.
//
// The program declares itself aware of each monitor's scale in its manifest, so that Windows
// gives it, before Qt is started, the monitors' real pixels and DPI: a process that is not yet
// aware is told 96 everywhere and a shrunk work area.
#include "platform/widgets/ScreenScale.h"

#include <windows.h>

#include <shellscalingapi.h>

namespace platform {

namespace {

constexpr double kDesignedDpi = 96.0;

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM list)
{
    auto &screens = *reinterpret_cast<QList<ScreenSpace> *>(list);
    MONITORINFO info = {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return TRUE;
    UINT dpiX = 96;
    UINT dpiY = 96;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        dpiX = 96;
    const RECT &work = info.rcWork;
    // Qt knows the screens by their order, the primary one first, as Qt itself lists them.
    const ScreenSpace screen {
        QString(), QRect(work.left, work.top, work.right - work.left, work.bottom - work.top),
        dpiX / kDesignedDpi};
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        screens.prepend(screen);
    else
        screens.append(screen);
    return TRUE;
}

} // namespace

QList<ScreenSpace> screensBeforeStart(int, char **)
{
    // Without the manifest's declaration every answer below would be for 96 per inch.
    if (!IsProcessDPIAware())
        return {};
    QList<ScreenSpace> screens;
    EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&screens));
    return screens;
}

} // namespace platform
