#pragma once

#include "modules/dsp/DspBaseObject.h"

namespace runa
{

/** The base of a module that names its parameters. ModuleType declares the
    enum value numParameters and the table parameterNames: both counts are
    numParameters, parameter i and constant i are named parameterNames[i], so
    each name is an integer constant whose value is its parameter index. */
template <class ModuleType>
class NamedParameterDspObject : public DspBaseObject
{
public:
    int getNumParameters() const override { return ModuleType::numParameters; }
    int getNumConstants() const override { return ModuleType::numParameters; }

    void getIdForConstant(int index, char* name, int& nameLength) const override
    {
        if (index >= 0 && index < ModuleType::numParameters)
            writeConstantName(ModuleType::parameterNames[index], name, nameLength);
    }

    void getParameterName(int index, char* text, int& size) const override { getIdForConstant(index, text, size); }
};

} // namespace runa
