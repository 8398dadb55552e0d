#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace juce
{
class PopupMenu;
} // namespace juce

namespace runa
{

class Processor;

/** Base of every restriction that narrows what a factory may offer. */
class BaseConstrainer
{
public:
    virtual ~BaseConstrainer() = default;
};

/** Lists the module types that may be created in a chain, under which display
    names, and creates them by type id.

    A constrainer narrows the allowed list (menus, getNumTypes()) but never
    what createProcessor() makes: that consults the full type list.

    A subclass that overrides createProcessor(int, ...) adds
    `using FactoryType::createProcessor;` to keep the by-type overload.
*/
class FactoryType
{
public:
    /** One creatable type. The index is -1 in the lists of the factories;
        addToPopupMenu() sets it to the entry's position. */
    struct TypeEntry
    {
        TypeEntry() = default;
        TypeEntry(const juce::Identifier& t, const juce::String& n, int i = -1) : type(t), name(n), index(i) {}

        bool operator==(const TypeEntry& other) const noexcept { return type == other.type; }

        juce::Identifier type;
        juce::String name;
        int index = -1;
    };

    /** A rule on type ids; the description shows in the documentation's
        "Restriction" column. */
    class Constrainer : public BaseConstrainer
    {
    public:
        ~Constrainer() override = default;

        virtual bool allowType(const juce::Identifier& typeName) = 0;
        virtual juce::String getDescription() const = 0;
    };

    explicit FactoryType(Processor* owner);

    /** Deletes the owned constrainer and releases the owner reference. */
    virtual ~FactoryType();

    /** Adds the allowed entries sorted by display name (natural order, case
        insensitive) with ids startId + their position in the allowed list;
        returns the next free id. */
    virtual int addToPopupMenu(juce::PopupMenu& m, int startId = 1);

    /** Creates the type at typeIndex of getTypeList() with the given ID, or
        returns null for an index the factory does not know. */
    virtual Processor* createProcessor(int typeIndex, const juce::String& id) = 0;

    /** Position of the type in getTypeList(), -1 if absent. */
    virtual int getTypeIndex(const juce::Identifier& type) const;

    /** The number of allowed types. */
    virtual int getNumTypes() const;

    /** False when the constrainer in use refuses the type, else whether the
        full list holds it. */
    virtual bool isTypeAllowed(const juce::Identifier& type) const;

    /** The entries of getTypeList() that isTypeAllowed() accepts, in list
        order. */
    virtual juce::Array<TypeEntry> getAllowedTypes() const;

    /** Uses c from now on; with ownedByFactory the factory also owns it (the
        previously owned one is deleted). Without it, an earlier owned
        constrainer stays owned. */
    virtual void setConstrainer(Constrainer* c, bool ownedByFactory = true);

    /** The factory's full list. */
    virtual const juce::Array<TypeEntry>& getTypeList() const = 0;

    /** createProcessor(getTypeIndex(type), id): not restricted by the
        constrainer. */
    Processor* createProcessor(const juce::Identifier& type, const juce::String& id);

    /** The owned constrainer if there is one, else the one in use. */
    Constrainer* getConstrainer() const noexcept;

    /** Menu ids count from 1 over the allowed list; empty outside it. */
    juce::Identifier getTypeNameForMenuId(int menuId) const;
    juce::String getDisplayNameForMenuId(int menuId) const;

    /** The chain that owns the factory, or null once it is gone. */
    Processor* getOwnerProcessor() const;

protected:
    juce::WeakReference<Processor> owner;

private:
    std::unique_ptr<Constrainer> ownedConstrainer;
    Constrainer* constrainer = nullptr;

    // set while isTypeAllowed() runs on behalf of getAllowedTypes()
    mutable bool isCheckingType = false;

    JUCE_DECLARE_NON_COPYABLE(FactoryType)
};

} // namespace runa
