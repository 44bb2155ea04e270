// The pages of the input-parameter dialog. Each tree node with a page names
// a page kind; the dialog creates the page when its node is entered, hands
// it a working copy of the parameter set, and after the page's read-back
// copies the node's fields from the working copy into the parameter set.
// Bytes a page does not edit pass through untouched.
#pragma once

#include "ParameterSet.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace mvd {

// A borderless panel docked into the dialog's page area.
class TInputParamPage : public QWidget {
public:
    explicit TInputParamPage(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }
    // The page's working copy: the dialog fills it from the parameter set
    // before Fill and takes the node's fields from it after ReadBack.
    TParameterSet Working;
    // Working copy into the controls.
    virtual void Fill() = 0;
    // Controls into the working copy.
    virtual void ReadBack() = 0;
};

struct TInputParamPageKind {
    int Node = 0;
    // Pages that fill the whole page area (else they keep their own size at
    // the area's top left corner).
    bool FillsArea = false;
    std::function<std::unique_ptr<TInputParamPage>(QWidget* area)> Create;
    // Copies the node's fields, whole blocks, from one set into the other.
    std::function<void(const TParameterSet& from, TParameterSet& to)> CopyFields;
};

// Nodes 99 "Infos", 11 to 15 (the note pages) and 20 "Pausen".
void AddNoteLayoutPages(std::vector<TInputParamPageKind>& pages);
// Nodes 30, 40, 50, 61, 62, 70 (symbols, adjustment, lyrics, bar), 84, 81,
// 82 (entry), 91 to 93 (formatting on entry) and 101 to 104 (entry aids).
void AddEntryPages(std::vector<TInputParamPageKind>& pages);

// The page kind of a node; nullptr for group nodes and unknown numbers.
const TInputParamPageKind* FindInputParamPage(int node);

} // namespace mvd
