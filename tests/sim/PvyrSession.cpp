/*
 * Command 0x40 opens or closes a password session, chosen by its mode byte and checked against a
 * big-endian password word. Command 0x41 only stages a new password after checking the current
 * one. The staged password takes over only on a later mode-4 close that names the old password.
 * Opening a session, or any successful close, discards a staged password.
 */
#include "SimHandlers.h"

namespace sim {

namespace {
enum Mode : std::uint8_t { kOpen = 1, kClose = 2, kCloseWithNewPassword = 4 };

std::uint16_t Word(const Bytes &data, std::size_t at)
{
    return static_cast<std::uint16_t>(data[at] << 8 | data[at + 1]);
}

Reply SessionCommand(MeterState &s, const pvyr::Request &r)
{
    const std::uint8_t mode = r.data[0];
    // Compared before the switch, so even an unknown mode reads data bytes 0-2, which the 8-byte
    // frame length (3 data bytes) guarantees.
    const bool passwordOk = Word(r.data, 1) == s.session.password;
    switch (mode) {
    case kOpen:
        if (!passwordOk) return pvyr::Status(r, pvyr::kWrongPassword);
        s.session.open = true;
        s.session.newPassword.reset();
        return pvyr::Status(r, pvyr::kOk);
    case kClose:
    case kCloseWithNewPassword:
        if (!s.session.open) return pvyr::Status(r, pvyr::kNoSession);
        if (!passwordOk) return pvyr::Status(r, pvyr::kWrongPassword);
        // A changed password comes into force only with the close that names the old one.
        if (mode == kCloseWithNewPassword && s.session.newPassword) s.session.password = *s.session.newPassword;
        // A plain mode-2 close also drops a staged password, so it never takes effect.
        s.session.newPassword.reset();
        s.session.open = false;
        return pvyr::Status(r, pvyr::kOk);
    default:
        return pvyr::Status(r, pvyr::kUnknownCommand);
    }
}

Reply ChangePassword(MeterState &s, const pvyr::Request &r)
{
    if (Word(r.data, 0) != s.session.password) return pvyr::Status(r, pvyr::kWrongPassword);
    // The 9-byte frame carries 4 data bytes: the current password word, then the new one.
    s.session.newPassword = Word(r.data, 2);
    return AcceptWrite(s, r);
}
} // namespace

void AddSession(PvyrTable &table)
{
    table[0x40] = {SessionCommand, false, LengthIs(8)};
    table[0x41] = {ChangePassword, true, LengthIs(9)};
}

} // namespace sim
