/*
 * Holds the answers a module inherits for whatever it does not override, and the name writer that
 * overriding modules can call.
 */
#include "modules/dsp/DspBaseObject.h"

#include <cstring>

namespace runa
{

const char* DspBaseObject::getStringParameter(int, size_t&)
{
    return nullptr;
}

void DspBaseObject::setStringParameter(int, const char*, size_t) {}

void DspBaseObject::getIdForConstant(int, char*, int&) const {}

bool DspBaseObject::getConstant(int, float**, int&)
{
    return false;
}

bool DspBaseObject::getConstant(int, char*, size_t&) const
{
    return false;
}

bool DspBaseObject::getConstant(int index, int& value) const
{
    // With three parameters, indices 0 to 2 succeed, while 3 or -1 fails and leaves value
    // untouched.
    if (index >= 0 && index < getNumParameters())
    {
        value = index;
        return true;
    }

    return false;
}

bool DspBaseObject::getConstant(int, float&) const
{
    return false;
}

void DspBaseObject::getParameterName(int, char*, int&) const {}

void DspBaseObject::writeConstantName(const char* source, char* name, int& nameLength)
{
    if (source == nullptr || name == nullptr)
        return;

    const auto length = std::strlen(source);
    // Copies without a size check, so name must have room for the text and its zero: "Width" takes
    // 6 bytes and reports 5.
    std::memcpy(name, source, length + 1);
    nameLength = static_cast<int>(length);
}

} // namespace runa
