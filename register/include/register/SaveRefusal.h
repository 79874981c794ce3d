// When saves of the register are refused: while the file may hold tickets that the table
// lacks, since a save would then drop them from the file for good.
#pragma once

namespace tickets {

class SaveRefusal
{
public:
    // An open begins; the first one of the register is told apart from later ones.
    void opening()
    {
        m_firstOpen = !m_openedBefore;
        m_openedBefore = true;
    }
    // The open failed. Before any reading, a later open added nothing to the table: it lacks
    // tickets of the file only when it never held them.
    void openFailed(bool whileReading)
    {
        if (m_firstOpen || whileReading)
            m_refused = true;
    }
    // The table holds what the file holds: a complete open, a missing file, a save.
    void inStep() { m_refused = false; }

    bool refused() const { return m_refused; }

private:
    bool m_refused = false;
    bool m_openedBefore = false;
    bool m_firstOpen = true;
};

} // namespace tickets
