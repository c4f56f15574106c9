#pragma once

#include "processor/ScratchFolders.h"
#include "processor/TalverenProcessor.h"
#include "ui/TalverenEditor.h"

#include <memory>

namespace uitest
{
/** A fresh processor in a scratch home (no FL Studio folder, no settings
    file) and its editor, opened and closed the way a host does it. */
struct EditorHost
{
    EditorHost() : folders (false), processor (std::make_unique<TalverenProcessor>()) {}

    ~EditorHost()
    {
        closeEditor(); // the editor always goes before the processor
        processor.reset();
    }

    /** Opens a new editor; one at a time, as a host shows it. */
    TalverenEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<TalverenEditor*> (processor->createEditorIfNeeded()));
        return *editor;
    }

    /** Closes the editor: the processor is told first, as hosts do. */
    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    ScratchFolders folders;
    std::unique_ptr<TalverenProcessor> processor;
    std::unique_ptr<TalverenEditor> editor;
};
} // namespace uitest
