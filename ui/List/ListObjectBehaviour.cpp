/*
 * Passes a cell's item events to script functions held in fields, and drops a call when the
 * function is unset or the script environment is not valid.
 */
#include "ui/List/ListObjectBehaviour.h"

#include "core/host/JsEnvManager.h"

namespace VozIrarozari::List {

namespace {
template <class... A>
void CallIfInit(const Jaspel::Action<A...>& hook, A... args) {
    if (!hook || !JsEnvManager::Instance().IsEnvValid()) return;
    auto keep = hook;  // the hook may destroy this view, which clears the field while it runs
    keep(std::move(args)...);
}
}  // namespace

void ListObjectBehaviour::OnTemplate(const Jaspel::HostObject& template_) { CallIfInit(m_jsOnTemplate, template_); }
void ListObjectBehaviour::Select() { CallIfInit(m_jsOnSelect); }
void ListObjectBehaviour::UnSelect() { CallIfInit(m_jsOnUnSelect); }
void ListObjectBehaviour::SetActive(bool isActive) { CallIfInit(m_jsOnActive, isActive); }
void ListObjectBehaviour::CellRefresh(std::vector<Jaspel::HostObject> eventBody) {
    CallIfInit(m_jsOnCellRefresh, std::move(eventBody));
}

void ListObjectBehaviour::SetTemplate(const Jaspel::HostObject& value) {
    // The hook still sees the old value through Template(), and if it throws, that value stays.
    OnTemplate(value);
    m_template = value;
}

// The clone gets the script binding but neither hooks nor template, so functions set on the
// original are not called for it.
std::shared_ptr<cp::engine::Component> ListObjectBehaviour::CloneForInstantiate() const {
    auto copy = std::make_shared<ListObjectBehaviour>();
    copy->ModuleName = ModuleName;
    copy->ExportName = ExportName;
    copy->m_lstObj2JS = m_lstObj2JS;
    return copy;
}

void ListObjectBehaviour::OnDestroy() {
    // Cleared also when the script's destroy hook throws; the template stays.
    struct Clear {
        ListObjectBehaviour* self;
        ~Clear() {
            self->m_jsOnSelect = self->m_jsOnUnSelect = nullptr;
            self->m_jsOnActive = nullptr;
            self->m_jsOnTemplate = nullptr;
            self->m_jsOnCellRefresh = nullptr;
        }
    } clear{this};
    // The script's destroy hook can still use the five functions: they are emptied as this scope
    // ends.
    JsBehaviour::OnDestroy();
}

}  // namespace VozIrarozari::List
