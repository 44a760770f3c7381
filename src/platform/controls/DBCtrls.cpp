/*
 * Registers the data source and the data-aware edit with the class registry and keeps their links
 * valid. Each holds a plain pointer to the component it is bound to and subscribes to that
 * component's free notification. Notification then clears the pointer when that component is
 * removed. The edit looks up its field by name on every call.
 */
#include "platform/DBCtrls.h"

namespace znp {

const ClassInfo& TDataSource::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TDataSource", &TComponent::StaticClass());
        c.Creatable<TDataSource>();
        c.ReferenceProp("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet);
        c.Field("Enabled", &TDataSource::Enabled);
        return c;
    }();
    return info;
}

void TDataSource::SetDataSet(TClientDataSet* value) {
    // An equal value returns early. Otherwise the old data set's notification is removed before
    // the new one is subscribed, so only the current data set is watched.
    if (value == dataSet_) return;
    if (dataSet_) RemoveFreeNotification(dataSet_);
    dataSet_ = value;
    if (value) FreeNotification(value);
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dataSet_) dataSet_ = nullptr;
}

const ClassInfo& TDBEdit::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TDBEdit", &TCustomEdit::StaticClass());
        c.Creatable<TDBEdit>();
        c.ReferenceProp("DataSource", &TDBEdit::DataSource, &TDBEdit::SetDataSource);
        c.Field("DataField", &TDBEdit::DataField);
        return c;
    }();
    return info;
}

TDBEdit::TDBEdit(TComponent* owner) : TCustomEdit(owner) {
    TabStop = true;
    SetColor(clWindow);
    SetBounds(0, 0, 121, 21);
}

void TDBEdit::SetDataSource(TDataSource* value) {
    if (value == dataSource_) return;
    if (dataSource_) RemoveFreeNotification(dataSource_);
    dataSource_ = value;
    if (value) FreeNotification(value);
}

TField* TDBEdit::Field() const {
    // Returns null when there is no source, the source has no data set, or no field is named.
    if (!dataSource_ || !dataSource_->DataSet() || DataField.empty()) return nullptr;
    return dataSource_->DataSet()->FindField(DataField);
}

void TDBEdit::Notification(TComponent* component, TOperation operation) {
    TCustomEdit::Notification(component, operation);
    if (operation == TOperation::opRemove && component == dataSource_) dataSource_ = nullptr;
}

void RegisterDataControlClasses() {
    RegisterClass(TDataSource::StaticClass());
    RegisterClass(TDBEdit::StaticClass());
}

}  // namespace znp
