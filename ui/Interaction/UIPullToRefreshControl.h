#pragma once
// Pull-to-refresh on a scroll rect: pulling the content past its edge by the required distance shows the loading
// animators; releasing it there starts a refresh (the script's hook runs) and holds the list open at that distance
// until the script ends it, the refresh duration passes, the content comes back to the edge or the control is
// disabled. A refresh is triggered only from idle, and a new one replaces the old one's close timer.
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Routine.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/ScrollRect.h"

namespace VozIrarozari::PullToRefresh {

enum class RefreshPullDirection { Top = 0, Bottom = 1 };

class UIPullToRefreshControl : public cp::engine::Component,
                               public cp::ui::IBeginDragHandler,
                               public cp::ui::IEndDragHandler {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.PullToRefresh.UIPullToRefreshControl";
  using Action = Jaspel::Action<>;

  RefreshPullDirection m_pullDirection = RefreshPullDirection::Bottom;
  cp::engine::Ref<cp::ui::ScrollRect> m_ScrollRect;
  float m_PullDistanceRequiredRefresh = 50;
  float m_RefreshDuration = 1.5f;
  std::vector<cp::engine::Animator*> m_LoadingAnimatorList;
  Action m_OnRefresh;
  std::string m_activityIndicatorStartLoadingName = "Loading";

  float Progress() const { return m_Progress; }
  bool IsRefreshing() const { return m_IsRefreshing; }
  const Action& OnRefresh() const { return m_OnRefresh; }
  void SetOnRefresh(const Action& action) { m_OnRefresh = action; }
  bool IsPulled() const { return m_IsPulled; }

  void EndRefreshing();
  void OnBeginDrag(cp::ui::PointerEventPtr eventData) override;
  void OnEndDrag(cp::ui::PointerEventPtr eventData) override;
  bool GetIsDragging() const { return m_Dragging; }

  void Awake() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  void OnScroll();
  void SetAnimatorListActive(bool active);
  float DistanceToTop() const;
  cp::engine::Vector2 InitialPosition() const;
  float PullDistance() const;
  cp::engine::Vector2 StopPosition() const;
  cp::engine::Routine CloseAfter(float seconds);
  void StopTimer();

  float m_Progress = 0;
  bool m_IsPulled = false, m_IsRefreshing = false, m_Dragging = false;
  cp::engine::RoutineId timer_ = 0;
  cp::engine::Ref<cp::ui::ScrollRect> listened_;
  cp::ui::Event<cp::engine::Vector2>::Id listener_ = 0;
};

}  // namespace VozIrarozari::PullToRefresh

JASPEL_ENUM(VozIrarozari::PullToRefresh::RefreshPullDirection, "VozIrarozari.PullToRefresh.RefreshPullDirection");
JASPEL_CLASS(VozIrarozari::PullToRefresh::UIPullToRefreshControl, "VozIrarozari.PullToRefresh.UIPullToRefreshControl",
             cp::engine::Component);
