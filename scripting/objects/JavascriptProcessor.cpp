#include "scripting/objects/JavascriptProcessor.h"

namespace runa
{

JavascriptProcessor::~JavascriptProcessor()
{
    masterReference.clear();
}

void JavascriptProcessor::addWatchedFile(ExternalScriptFile::Ptr f)
{
    if (f != nullptr && !watchedFiles.contains(f.get()))
        watchedFiles.add(f);
}

} // namespace runa
