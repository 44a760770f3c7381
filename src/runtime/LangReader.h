// Applying a loaded language pack to a component tree.
//
// An attribute name is a property path, walked step by step from the component:
//
//   Caption             the property Caption of the component
//   Font.Name           property Name of the object in the object property Font (any depth)
//   Items_2.Caption     item 2 (from 0) of a list view's items, Columns_1.Caption column 1 of its
//                       columns; an index outside the list leaves the walk where it was, so the
//                       rest of the path applies to the list view itself
//   Items_5, Lines_0    as the last step: line n of the string-list property; empty lines are
//                       added until line n exists (a combo box keeps its chosen item); a line
//                       number past 9999 is refused
//
// A step that names no object, a property that does not exist or a value it does not accept
// skips that attribute only; the reader notes it (Problems) and goes on with the rest.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Kvtr42C/Variant.h"
#include "runtime/LanguageController.h"

namespace znp {

// A property reader: applies the attributes of one pack element to one component.
class ILangRead {
public:
    virtual ~ILangRead() = default;
    virtual TComponent* GetComponent() const = 0;
    virtual TLangNode GetNode() const = 0;
    virtual void SetComponent(TComponent* component) = 0;
    virtual void SetNode(TLangNode node) = 0;
    // An integer key takes the attribute at that position, a text key the attribute of that
    // name; other keys take none.
    virtual void ReadAttribute(const Variant& key) = 0;
    virtual void ReadAll() = 0;
};

class TComponentRead : public ILangRead {
public:
    TComponentRead(TComponent* component, TLangNode node) : component_(component), node_(node) {}

    TComponent* GetComponent() const override { return component_; }
    TLangNode GetNode() const override { return node_; }
    void SetComponent(TComponent* component) override { component_ = component; }
    void SetNode(TLangNode node) override { node_ = node; }
    void ReadAttribute(const Variant& key) override;
    void ReadAll() override;

    // When set, receives each attribute instead of the default application.
    std::function<void(TComponentRead&, pugi::xml_attribute)> OnReadAttribute;
    // What could not be applied, one text per attribute ("btnOk.Captoin: no such property").
    std::vector<std::string>* Problems = nullptr;

protected:
    // Applies one attribute (name: the property path, text: the value).
    void Apply(pugi::xml_attribute attribute);

private:
    TComponent* component_;
    TLangNode node_;
};

// Combo boxes keep their chosen item while their lists are rewritten.
class TCustomComboBoxRead : public TComponentRead {
public:
    using TComponentRead::TComponentRead;
    void ReadAll() override;
};

// The data-aware combo box of the grid suite (class TwwDBCustomComboBox and its descendants).
class TwwDBCustomComboBoxRead : public TComponentRead {
public:
    using TComponentRead::TComponentRead;
    void ReadAll() override;
};

class TReaderFactory {
public:
    static std::unique_ptr<ILangRead> CreateReader(TComponent* component, TLangNode node,
                                                   std::vector<std::string>* problems = nullptr);
};

class TLangReader {
public:
    TLangReader(const pugi::xml_document& document, const TStringList& excludeControls, TObject* sender,
                TLoadComponentEvent beforeLoad, TLoadComponentEvent afterLoad);

    void SetExcludeControls(const TStringList& names) { exclude_ = names; }
    const TStringList& ExcludeControls() const { return exclude_; }

    // Applies the pack to Component and everything it owns: the root element to a form, then the
    // first element named after each component that is not excluded, owners before what they own.
    // The elements are looked up as the pack holds them when the call begins (the load-component
    // events may read their element, not add or rename elements).
    void ReadComponent(TComponent* component);

    // What could not be applied since the reader was made or the list was last taken.
    std::vector<std::string> TakeProblems() { return std::exchange(problems_, {}); }

private:
    // The first element of each name in document order, and the first one below a top-level
    // element (what "//name" and "/*//name" select).
    struct Named {
        pugi::xml_node First, FirstNested;
    };

    void IndexElements();
    void Walk(TComponent* component);
    void Read(TComponent* component, TLangNode node);
    bool Excluded(const std::string& name) const;

    std::unordered_map<std::string_view, Named> named_;

    const pugi::xml_document& document_;
    TStringList exclude_;
    TObject* sender_;
    TLoadComponentEvent beforeLoad_, afterLoad_;
    std::vector<std::string> problems_;
};

}  // namespace znp
