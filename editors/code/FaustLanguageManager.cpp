/*
 * Installs a fresh token collection in an editor and fills collections with library tokens and
 * document words; configureEditor must run first, because it stores the document the second
 * provider reads.
 */
#include "editors/code/FaustLanguageManager.h"

#include "editors/code/FaustLibraryTokenProvider.h"
#include "editors/code/SimpleDocumentTokenProvider.h"
#include "editors/code/TextEditor.h"

namespace mcl
{

FaustLanguageManager::FaustLanguageManager(const juce::String& site) : documentationSite(site) {}

void FaustLanguageManager::configureEditor(TextEditor& editor)
{
    codeDocument = &editor.getCodeDocument();
    editor.setTokenCollection(new TokenCollection(languageId()));
    editor.setAutocompleteMatchesPrefix(true);
}

void FaustLanguageManager::registerTokenProviders(TokenCollection* collection)
{
    // Before configureEditor has run there is no document, so not even the library tokens are
    // added.
    if (collection == nullptr || codeDocument == nullptr)
        return;

    collection->addTokenProvider(new FaustLibraryTokenProvider(documentationSite));
    collection->addTokenProvider(new SimpleDocumentTokenProvider(*codeDocument));
}

} // namespace mcl
