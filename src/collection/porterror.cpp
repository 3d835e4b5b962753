/*
 * Maps a port error kind to its numeric code and builds the message shown for a failed port.
 */
#include "porterror.h"

int portErrorNumber(serial::PortError::Kind kind) {
    switch (kind) {
    case serial::PortError::BadPortNumber: return 8002;
    case serial::PortError::PortInUse: return 8005;
    case serial::PortError::BadSettings: return 380;
    case serial::PortError::NotOpen: return 8018;
    case serial::PortError::DeviceFailed: break;
    }
    // `DeviceFailed`, and any kind the switch does not list, gives 8015.
    return 8015;
}

QString portErrorText(const serial::PortError& error, int portNumber) {
    // The message is the code, three spaces, the port number in parentheses, then the error's
    // reason.
    return QString::number(portErrorNumber(error.kind())) + QStringLiteral("   ") + QStringLiteral(" 端口 (com")
           + QString::number(portNumber) + QStringLiteral(") ") + error.reason();
}
