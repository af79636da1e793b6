// Setters of the port and of its settings groups re-apply the settings only on a real change.
#pragma once

namespace serial_impl {

// Stores value in field; true when that changed it.
template <class T>
bool StoreChanged(T &field, T value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace serial_impl
