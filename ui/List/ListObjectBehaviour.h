#pragma once
// The per-item view of the recycling lists: a script-bound component whose five item events go to script
// functions stored in its fields, only while the script host is initialised. Showing or hiding a cell that has
// a view goes through SetActive: the script decides how the cell looks.
#include <memory>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostObject.h"
#include "core/host/JsBehaviour.h"

namespace VozIrarozari::List {

class ListObjectBehaviour : public JsBehaviour {
public:
    static constexpr const char* kTypeName = "VozIrarozari.List.ListObjectBehaviour";

    virtual void OnTemplate(const Jaspel::HostObject& template_);
    virtual void Select();
    virtual void UnSelect();
    virtual void SetActive(bool isActive);
    virtual void CellRefresh(std::vector<Jaspel::HostObject> eventBody);

    const Jaspel::HostObject& Template() const { return m_template; }
    // Hands the value to the template hook first, then stores it.
    void SetTemplate(const Jaspel::HostObject& value);

    Jaspel::Action<> m_jsOnSelect;
    Jaspel::Action<> m_jsOnUnSelect;
    Jaspel::Action<bool> m_jsOnActive;
    Jaspel::Action<Jaspel::HostObject> m_jsOnTemplate;
    Jaspel::Action<std::vector<Jaspel::HostObject>> m_jsOnCellRefresh;
    Jaspel::HostObject m_template;

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

protected:
    void OnDestroy() override;
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::ListObjectBehaviour, "VozIrarozari.List.ListObjectBehaviour", VozIrarozari::JsBehaviour);
