#pragma once

#include "weavenet/dll/FactoryBase.h"
#include "weavenet/dll/ProjectDll.h"

namespace weavenet
{
namespace dll
{

/** A factory that forwards every call to a loaded compiled-node library.

    Without a library, or with one that did not load, every call does
    nothing and answers 0, false or an empty String (getHash() answers -1
    when no library is held).
*/
class DynamicLibraryHostFactory : public FactoryBase
{
public:
    explicit DynamicLibraryHostFactory(ProjectDll::Ptr library);
    ~DynamicLibraryHostFactory() override;

    std::int32_t getNumNodes() const override;
    juce::String getId(std::int32_t index) const override;

    /** Fills the node through the library and, when the library marked it as
        one that can be polyphonic, lists its id under "IsPolyphonic" in the
        node property registry. True whenever the library is loaded. */
    bool initOpaqueNode(OpaqueNode* n, std::int32_t index, bool polyphonic) override;

    std::int32_t getNumDataObjects(std::int32_t index, std::int32_t dataType) const override;
    std::int32_t getWrapperType(std::int32_t index) const override;
    std::int32_t getHash(std::int32_t index) const override;
    Error getError() const override;
    void clearError() override;

    /** Asks the library only for an index below getNumNodes(). */
    bool isThirdPartyNode(std::int32_t index) const override;

    void deInitOpaqueNode(OpaqueNode* n) override;

private:
    bool isLoaded() const noexcept { return projectDll != nullptr && projectDll->isLoaded(); }

    ProjectDll::Ptr projectDll;

    JUCE_DECLARE_NON_COPYABLE(DynamicLibraryHostFactory)
};

} // namespace dll
} // namespace weavenet
