/*
 * Turns a drag past the edge of a scroll rect into a refresh by means of three flags. The drag
 * handlers set dragging, OnScroll measures the pull and sets pulled and then refreshing, and
 * LateUpdate pins the content while the last two are set. A release only clears dragging, so the
 * refresh starts with the next scroll event, not in OnEndDrag. EndRefreshing and the timer return
 * the control to idle.
 */
#include "ui/Interaction/UIPullToRefreshControl.h"

#include <cmath>

#include "core/binding/Errors.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"

namespace VozIrarozari::PullToRefresh {

namespace E = cp::engine;

void UIPullToRefreshControl::Awake() {
  if (!m_ScrollRect) m_ScrollRect = Node()->GetComponent<cp::ui::ScrollRect>();
  if (m_ScrollRect) {
    // Remembered apart from the public m_ScrollRect, which may be reassigned before OnDestroy
    // removes the listener.
    listened_ = m_ScrollRect;
    listener_ = m_ScrollRect->onValueChanged.AddListener([this](E::Vector2) { OnScroll(); });
  }
  SetAnimatorListActive(false);
}

void UIPullToRefreshControl::SetAnimatorListActive(bool active) {
  for (auto* animator : m_LoadingAnimatorList) {
    if (!E::Alive(animator)) continue;
    animator->Node()->SetActive(active);
    animator->SetBool(m_activityIndicatorStartLoadingName, active);
  }
}

// The content's distance below the top edge of the viewport, in the viewport's units.
float UIPullToRefreshControl::DistanceToTop() const {
  const E::RectTransform* c = m_ScrollRect->content;
  const E::RectTransform* v = m_ScrollRect->ViewRect();
  float vh = v->GetRect().height;
  // The content's lower edge, measured from its lower anchor. With a viewport of 400, content of
  // 1000, anchor and pivot at the top and an anchored y of -50, this is -1050 and the distance is
  // 400 - (1000 - 1050 + 400) = 50.
  float offsetMinY = c->AnchoredPosition().y - c->SizeDelta().y * c->Pivot().y;
  return vh - (c->GetRect().height + offsetMinY + vh * c->AnchorMin().y);
}

// The content's resting position at the pulled edge. The current y cancels out, so the result
// stays the same during a pull: in a viewport of 400, top-anchored content of 1000 rests at 0 for
// Top and at 600 for Bottom.
E::Vector2 UIPullToRefreshControl::InitialPosition() const {
  const E::RectTransform* c = m_ScrollRect->content;
  E::Vector2 at = c->AnchoredPosition();
  switch (m_pullDirection) {
    case RefreshPullDirection::Top:
      return {at.x, DistanceToTop() + at.y};
    case RefreshPullDirection::Bottom:
      return {at.x, DistanceToTop() + c->GetRect().height - m_ScrollRect->ViewRect()->GetRect().height + at.y};
  }
  return {};
}

// Positive past the edge for both directions, so OnScroll needs no direction test.
float UIPullToRefreshControl::PullDistance() const {
  float y = m_ScrollRect->content->AnchoredPosition().y;
  switch (m_pullDirection) {
    case RefreshPullDirection::Top:
      return InitialPosition().y - y;
    case RefreshPullDirection::Bottom:
      return y - InitialPosition().y;
  }
  return 0;
}

E::Vector2 UIPullToRefreshControl::StopPosition() const {
  E::Vector2 p = InitialPosition();
  switch (m_pullDirection) {
    case RefreshPullDirection::Top:
      return {p.x, p.y - m_PullDistanceRequiredRefresh};
    case RefreshPullDirection::Bottom:
      return {p.x, p.y + m_PullDistanceRequiredRefresh};
  }
  return p;
}

void UIPullToRefreshControl::OnScroll() {
  if (!m_ScrollRect || !E::Alive(m_ScrollRect->content)) return;
  float d = PullDistance();
  if (d < 0) return;
  // Back within one unit of the edge the refresh counts as over, and LateUpdate lets the content
  // go.
  if (m_IsRefreshing && std::fabs(d) < 1) m_IsRefreshing = false;
  if (m_IsPulled && m_Dragging) return;
  // A zero required distance counts every pull as complete.
  m_Progress = m_PullDistanceRequiredRefresh > 0 ? d / m_PullDistanceRequiredRefresh : 1;
  if (m_Progress < 1) return;
  if (m_Dragging) {
    m_IsPulled = true;
    SetAnimatorListActive(true);
  }
  // Only a release from idle starts a refresh: the held-open list reports the full distance every frame.
  if (m_IsPulled && !m_Dragging && !m_IsRefreshing) {
    // The flag and the timer are set before the hook runs, so a hook that calls EndRefreshing at
    // once stops the timer and leaves the control idle.
    m_IsRefreshing = true;
    StopTimer();
    if (m_RefreshDuration > 0) timer_ = StartRoutine(CloseAfter(m_RefreshDuration));
    if (m_OnRefresh) {
      auto hook = m_OnRefresh;
      hook();
    }
  }
  m_Progress = 0;
}

E::Routine UIPullToRefreshControl::CloseAfter(float seconds) {
  co_await E::WaitForSeconds{seconds};
  // Cleared first: the routine is ending by itself and StopTimer must not try to stop it.
  timer_ = 0;
  m_IsPulled = false;
  m_IsRefreshing = false;
  SetAnimatorListActive(false);
}

void UIPullToRefreshControl::StopTimer() {
  if (timer_) StopRoutine(timer_);
  timer_ = 0;
}

void UIPullToRefreshControl::LateUpdate() {
  // Written every frame of the refresh, since the scroll rect remains free to move the content.
  if (m_IsPulled && m_IsRefreshing && m_ScrollRect && E::Alive(m_ScrollRect->content))
    m_ScrollRect->content->SetAnchoredPosition(StopPosition());
}

void UIPullToRefreshControl::OnBeginDrag(cp::ui::PointerEventPtr e) {
  if (!e) throw Jaspel::NullReferenceException();
  if (e->button == cp::ui::PointerButton::Left && IsActiveAndEnabled()) m_Dragging = true;
}

void UIPullToRefreshControl::OnEndDrag(cp::ui::PointerEventPtr e) {
  if (!e) throw Jaspel::NullReferenceException();
  // Unlike the start of a drag, the end is accepted while the control is disabled, so the flag
  // cannot stick.
  if (e->button == cp::ui::PointerButton::Left) m_Dragging = false;
}

void UIPullToRefreshControl::EndRefreshing() {
  StopTimer();
  m_IsPulled = false;
  m_IsRefreshing = false;
  SetAnimatorListActive(false);
}

void UIPullToRefreshControl::OnDisable() {
  m_Dragging = false;
  EndRefreshing();
}

void UIPullToRefreshControl::OnDestroy() {
  if (auto* scroll = listened_.Get()) scroll->onValueChanged.RemoveListener(listener_);
}

}  // namespace VozIrarozari::PullToRefresh
