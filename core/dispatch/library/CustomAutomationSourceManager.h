#pragma once

#include "core/dispatch/SourceManager.h"

namespace runa
{
namespace dispatch
{
namespace library
{

/** The "automation" source manager of the custom automation slots. */
class CustomAutomationSourceManager : public SourceManager
{
public:
    explicit CustomAutomationSourceManager(RootObject& root);
    ~CustomAutomationSourceManager() override;
};

} // namespace library
} // namespace dispatch
} // namespace runa
