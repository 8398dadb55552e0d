#pragma once

#include <cstddef>

namespace runa
{

/** The interface through which a script DSP handle drives one small DSP
    module: preparation, in-place processing of float channels, numbered
    parameters, text parameters and named constants.

    A handle asks for each constant as an integer, a float, a text and an
    array, in that order, and takes the first kind the module answers. By
    default every parameter index is an integer constant whose value is the
    index, so a module that names constant i after parameter i lets scripts
    address its parameters by name.
*/
class DspBaseObject
{
public:
    virtual ~DspBaseObject() = default;

    virtual void prepareToPlay(double sampleRate, int samplesPerBlock) = 0;

    /** Processes the channels in place. */
    virtual void processBlock(float** data, int numChannels, int numSamples) = 0;

    virtual int getNumParameters() const = 0;
    virtual float getParameter(int index) const = 0;
    virtual void setParameter(int index, float newValue) = 0;

    /** A text parameter; none (null, length untouched) by default. */
    virtual const char* getStringParameter(int index, size_t& textLength);

    /** Does nothing by default. */
    virtual void setStringParameter(int index, const char* text, size_t textLength);

    /** 0 by default. */
    virtual int getNumConstants() const { return 0; }

    /** Copies the name of the constant into name (room for 64 bytes) and
        writes its length; writes nothing by default. */
    virtual void getIdForConstant(int index, char* name, int& nameLength) const;

    /** An array constant; none by default. */
    virtual bool getConstant(int index, float** data, int& size);

    /** A text constant (room for 512 bytes); none by default. */
    virtual bool getConstant(int index, char* text, size_t& textLength) const;

    /** By default the index itself for every parameter index, false above. */
    virtual bool getConstant(int index, int& value) const;

    /** A float constant; none by default. */
    virtual bool getConstant(int index, float& value) const;

    /** Copies the name of parameter index with its terminating zero into
        text and writes its length to size; an unknown index leaves both
        alone. Writes nothing by default. */
    virtual void getParameterName(int index, char* text, int& size) const;

protected:
    /** Writes a name with its zero and its length, for getIdForConstant()
        and getParameterName(). */
    static void writeConstantName(const char* source, char* name, int& nameLength);
};

} // namespace runa
