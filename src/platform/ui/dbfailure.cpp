#include "dbfailure.h"

#include "msgbox.h"

namespace ui {

void reportDbFailure(const jet::DbError& error)
{
    ui::MsgBox(jet::refusalHeading() + QLatin1Char('\n') + error.message(), 16);
}

}  // namespace ui
