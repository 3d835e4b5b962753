#pragma once
#include "serialport.h"

#include <functional>
#include <optional>

class QTimer;

// The monitors keep the serial line open for as long as they are shown. The
// unattended collection borrows it from them for its run: each stops asking
// its controllers and closes its port, and takes up both again after the run.
class LineLender {
public:
    // `polling` asks the controllers while the monitor watches; `closeLine`
    // stops it and closes the port, `openLine` opens the port again.
    LineLender(QTimer& polling, std::function<void()> closeLine, std::function<void()> openLine);
    ~LineLender();
    LineLender(const LineLender&) = delete;
    LineLender& operator=(const LineLender&) = delete;

private:
    friend class BorrowedLine;
    void lend();
    void takeBack();

    QTimer& polling;
    std::function<void()> closeLine, openLine;
    bool lent = false;
    bool wasPolling = false;  // a monitor that had stopped asking stays stopped
};

// For as long as it lives, the line is `to`'s alone: every lender has lent
// it, and every other window that kept its port open (a manual collection
// left open, the clock or information window) has closed it and gets it
// back afterwards. `borrower` names the one using it to a window that
// tries to open its port meanwhile.
class BorrowedLine {
public:
    BorrowedLine(serial::SerialPort& to, const QString& borrower);
    ~BorrowedLine();
    BorrowedLine(const BorrowedLine&) = delete;
    BorrowedLine& operator=(const BorrowedLine&) = delete;

private:
    std::optional<serial::LineLoan> loan;  // once the monitors have stopped asking
};
