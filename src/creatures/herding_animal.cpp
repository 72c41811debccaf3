// HerdingAnimal. Contents: 1. fields  2. start-up, detection and state changes  3. per frame
// 4. walks, bolts and the run to the pen  5. hurt, death and check points
#include "creatures/herding_animal.h"

#include "game/game_events.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_agent.h"
#include "game/map_icon.h"
#include "player/player_attack_state.h"

// ---- 1. Fields ------------------------------------------------------------------------------

void HerdingAnimal::describe(pw::Describe<HerdingAnimal>& d) {
    using H = HerdingAnimal;
    d.field("MainModel", &H::MainModel);
    d.field("UseMecanim", &H::UseMecanim);
    d.field("moveFreely", &H::moveFreely);
    d.field("StayIdle", &H::StayIdle);
    d.field("MoveToTarget", &H::MoveToTarget);
    d.field("walkTime", &H::walkTime).range(0, 1e6);
    d.field("idleTime", &H::idleTime).range(0, 1e6);
    d.field("RunAwayTime", &H::RunAwayTime).range(0, 1e6);
    d.field("MoveRadius", &H::MoveRadius).range(0, 1e5);
    d.field("DetectRange", &H::DetectRange).range(0, 1e5);
    d.field("idleAnimation", &H::idleAnimation);
    d.field("walkAnimation", &H::walkAnimation);
    d.field("RunAnimation", &H::RunAnimation);
    d.field("walkSpeed", &H::walkSpeed).range(0, 1000);
    d.field("runSpeed", &H::runSpeed).range(0, 1000);
    d.field("idleSound", &H::idleSound);
    d.field("RunningSounds", &H::RunningSounds);
    d.field("DeathSoundClip", &H::DeathSoundClip);
    d.field("HurtSound", &H::HurtSound);
    d.field("agent", &H::agent);
    d.field("anim", &H::anim);
    d.field("legecyAnim", &H::legecyAnim);
    d.field("isEnemyDetected", &H::isEnemyDetected);
    d.field("leftCollider", &H::leftCollider);
    // 0 stands, 1 walks or bolts. The run to the pen changes neither this nor c_time; isFollowing
    // marks it instead.
    d.field("state", &H::state).range(0, 1);
    d.field("destPos", &H::destPos);
    d.field("tempStoppingDist", &H::tempStoppingDist);
    d.field("c_time", &H::c_time);
    d.field("FreezeAll", &H::FreezeAll);
    d.field("Player", &H::Player);
    d.field("isDead", &H::isDead);
    d.field("isFollowing", &H::isFollowing);
    d.field("RunningAway", &H::RunningAway);
    d.field("TargetPoint", &H::TargetPoint);
    d.field("AS", &H::AS);
    d.field("P_Detect", &H::P_Detect);
    d.field("destFound", &H::destFound);
    d.op("PassTransform", &H::PassTransform);
    d.op("ExitCollider", &H::ExitCollider);
    d.op("ChangeState", &H::ChangeState);
    d.op("GoIdle", &H::GoIdle);
    d.op("MoveToPoint", &H::MoveToPoint);
    d.op("StartWalkingFreely", &H::StartWalkingFreely);
    d.op("RunAway", &H::RunAway);
    d.op("RunTowardsTarget", &H::RunTowardsTarget);
    d.op("HurtEnemy", &H::HurtEnemy);
    d.field("onHerded", &H::onHerded);
    d.op("Kill_Enemy", &H::Kill_Enemy);
}

// ---- 2. Start-up, detection and state changes -----------------------------------------------

pw::Animation* HerdingAnimal::clips() {
    // start looks on MainModel; this fallback looks on the object itself and repeats at each call
    // until a player is found.
    if (!legecyAnim) legecyAnim = object().get<pw::Animation>();
    return legecyAnim.get();
}

void HerdingAnimal::start() {
    if (!MainModel) MainModel = &object();
    if (UseMecanim) {
        if (!anim) anim = MainModel->getInChildren<pw::Animator>();
        if (!anim) creature::warnOnce(object(), m_warned, "HerdingAnimal has no Animator; it shows no states");
    } else if (!legecyAnim) {
        legecyAnim = MainModel->get<pw::Animation>();
    }
    if (!agent) agent = MainModel->get<pw::NavAgent>();
    if (!agent) creature::warnOnce(object(), m_warned, "HerdingAnimal has no NavAgent; it does not walk");
    if (!AS) AS = MainModel->get<pw::AudioSource>();
    if (!P_Detect)
        for (pw::Transform* ch : transform().children())
            if (ch->object().getByName("PlayerDetector")) {
                P_Detect = &ch->object();
                break;
            }
    // Comes last because both branches use the agent, animation and detector looked up above.
    if (MoveToTarget) MoveToPoint();
    else ChangeState(0);
}

// The first sighting holds until ExitCollider clears isEnemyDetected, so a second tagged object
// cannot replace Player in the meantime.
void HerdingAnimal::PassTransform(pw::SceneObject* playerTransform) {
    if (!playerTransform || !playerTransform->compareTag("Player") || isEnemyDetected || FreezeAll) return;
    Player = playerTransform;
    isEnemyDetected = true;
    leftCollider = false;
}

// Acts once per visit, since PassTransform clears leftCollider again. Player is kept, so howls are
// still tracked and a straight flight still knows which way is away.
void HerdingAnimal::ExitCollider(pw::SceneObject* playerTransform) {
    if (!playerTransform || !playerTransform->compareTag("Player") || leftCollider) return;
    isFollowing = false;
    isEnemyDetected = false;
    leftCollider = true;
    pw::log::game("On Exit");
    ChangeState(0);
}

void HerdingAnimal::ChangeState(int x) {
    if (P_Detect && !P_Detect->activeSelf()) P_Detect->setActive(true);
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", false);
        creature::setBool(anim.get(), "Walk", false);
    }
    // With moveFreely off, a request for 1 leaves state and c_time alone, so update simply asks
    // again next frame.
    if (x == 0) GoIdle();
    else if (x == 1 && moveFreely) StartWalkingFreely();
}

void HerdingAnimal::GoIdle() {
    // Under StayIdle the timer is not reloaded, because update then makes no timed changes of
    // state.
    if (!StayIdle) c_time = idleTime;
    state = 0;
    if (agent) {
        agent->speed = 0;
        agent->setStopped(true);
    }
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", false);
        creature::setBool(anim.get(), "walk", false);
    } else {
        creature::crossFade(clips(), idleAnimation);
    }
    if (AS && idleSound && !AS->isPlaying()) AS->playOneShot(idleSound);
}

// ---- 3. Per frame ---------------------------------------------------------------------------

bool HerdingAnimal::howlRose() {
    // Compares the howl flag with the one from the previous call: silent, howling, howling,
    // silent, howling gives a rise on the second and fifth calls. It consumes the rise, so it must
    // run just once per frame.
    const PlayerAttackState* a = Player ? Player->get<PlayerAttackState>() : nullptr;
    const bool howling = a && a->isHowling;
    const bool rose = howling && !m_howlSeen;
    m_howlSeen = howling;
    return rose;
}

void HerdingAnimal::count(LevelType kind) {
    GameEvents* events = GameEvents::receiver();
    // A quest of another kind returns before the mark is set, so the animal can still count later.
    // Once marked, it counts for neither kind again.
    if (m_counted || !events || events->questType() != kind) return;
    m_counted = true;
    events->objectiveReached(kind, 0);
}

void HerdingAnimal::update() {
    if (FreezeAll) return;
    const float dt = pw::Time::deltaTime();
    GameEvents* events = GameEvents::receiver();
    const bool reversed = events && events->questIndex() == kReversedQuest;
    const pw::Vec3 here = transform().position();
    // Zero also stands for having no point, so every use below tests TargetPoint first.
    const float toPoint = TargetPoint ? glm::length(TargetPoint->transform().position() - here) : 0.0f;

    // The point guard of the reversed quest: an animal that gets there loses it, no revive.
    if (MoveToTarget && TargetPoint && toPoint <= 5.0f && reversed && !events->questOver()) events->questLost(false);

    // The limit is a whole number from 2 to 5, drawn anew each frame, so animals halt at varying
    // distances. Nearer than 2 units always passes; at 4.5 only a draw of 5 does, one chance in
    // four per frame.
    if (TargetPoint && isEnemyDetected && isFollowing && toPoint < float(pw::Random::range(2, 6))) {
        // While this is set update returns at its first line, so the arrival is counted and
        // onHerded is called a single time.
        FreezeAll = true;
        if (agent) {
            agent->setStopped(true);
            agent->speed = 0;
        }
        isFollowing = false;
        if (!UseMecanim) {
            creature::crossFade(clips(), idleAnimation);
        } else if (anim && !anim->getBool("idle")) {
            anim->setBool("walk", false);
            anim->setBool("run", false);
        }
        if (AS && idleSound && !AS->isPlaying()) AS->playOneShot(idleSound);
        count(LevelType::Herding);
        pw::invokeAll(onHerded);
        return;
    }

    // The countdown is held during the run to the pen, so time left on a walk or bolt cannot
    // expire and idle the animal halfway.
    if (c_time > 0 && !isFollowing) c_time -= dt;
    if (isDead && agent && agent->baseOffset > 0) {
        agent->baseOffset -= 10.0f * dt;
        if (agent->baseOffset <= 0 && !m_sunk) {
            m_sunk = true;
            pw::destroy(&object(), 2.5f);
        }
    }
    // A bolt that found no destination: straight away from the dog while its time lasts.
    if (m_fleeLeft > 0) {
        m_fleeLeft -= dt;
        if (pw::SceneObject* dog = Player ? Player.get() : creature::questDogOrTagged()) {
            pw::Vec3 away = here - dog->transform().position();
            away.y = 0;
            away = pw::normalizeSafe(away);
            // The position is written directly below; an agent still following an old path would
            // pull against it.
            if (agent) agent->setStopped(true);
            // Directly above or below the dog the flat offset is zero, which gives no direction to
            // move or face.
            if (glm::dot(away, away) > 0) {
                transform().setPosition(here + away * runSpeed * dt);
                transform().setRotation(pw::lookRotation(away));
            }
        }
    }
    if (!StayIdle) {
        if (state == 1 && c_time <= 0) {
            pw::log::game("After Time");
            // Ends the straight flight together with the bolt, so an idle animal is not pushed on.
            m_fleeLeft = 0;
            ChangeState(0);
        } else if (state == 0 && c_time <= 0) {
            ChangeState(1);
        }
    }
    // Read even while no dog is detected, to keep the remembered flag current. Otherwise a howl
    // begun after the dog left would pass for a new one on its return.
    const bool rose = howlRose();
    if (isEnemyDetected && Player) {
        const PlayerAttackState* a = Player->get<PlayerAttackState>();
        if (a && a->isHowling) {
            if (TargetPoint) {
                // Reversed quest: one bolt per howl; elsewhere the run to the pen is renewed.
                if (reversed) {
                    if (rose) RunAway();
                } else {
                    RunTowardsTarget();
                }
            } else if (!RunningAway && glm::length(Player->transform().position() - here) <= 5.0f) {
                // Without a point a howl only works within 5 units, and RunningAway, set by the
                // bolt, keeps a held howl from starting another each frame.
                RunAway();
            }
        }
    }
    // Uses the distance measured at the start of the frame. The state test matters: idling again
    // every frame near the point would keep reloading the idle timer.
    if (MoveToTarget && TargetPoint && toPoint <= 5.0f && state != 0) ChangeState(0);
}

// ---- 4. Walks, bolts and the run to the pen -------------------------------------------------

std::optional<pw::Vec3> HerdingAnimal::RandomNavmeshLocation() {
    return creature::randomMeshPoint(transform().position(), MoveRadius);
}

bool HerdingAnimal::IsDestinationReachable(pw::Vec3 TargetPos) {
    // Looks the agent up itself, so the test also works when start has not filled it.
    if (!agent) agent = object().get<pw::NavAgent>();
    return creature::reachable(agent.get(), TargetPos);
}

// Tries once, then up to ten times more. A hit on the first try returns with destFound still
// false, so callers go by the returned value. Each miss in the loop adds 1 to tempStoppingDist and
// a hit there resets it; ten misses leave it 10 higher.
std::optional<pw::Vec3> HerdingAnimal::drawDestination() {
    destFound = false;
    if (std::optional<pw::Vec3> p = RandomNavmeshLocation(); p && IsDestinationReachable(*p)) return p;
    for (int i = 0; i < 10; ++i) {
        std::optional<pw::Vec3> p = RandomNavmeshLocation();
        if (p && IsDestinationReachable(*p)) {
            tempStoppingDist = 0;
            destFound = true;
            return p;
        }
        tempStoppingDist += 1;
    }
    return std::nullopt;
}

void HerdingAnimal::MoveToPoint() {
    if (!TargetPoint) {
        creature::warnOnce(object(), m_warned, "HerdingAnimal walks to its point but has none; it idles");
        ChangeState(0);
        return;
    }
    destPos = TargetPoint->transform().position();
    // The walk to the point borrows the bolt's time limit. If that runs out first, update idles
    // the animal short of the point, unless StayIdle is set.
    c_time = RunAwayTime;
    state = 1;
    if (agent) {
        agent->setStopped(false);
        agent->speed = walkSpeed;
        agent->setDestination(destPos);
    }
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", false);
        creature::setBool(anim.get(), "walk", true);
    } else {
        creature::crossFade(clips(), walkAnimation);
    }
    destFound = false;
}

void HerdingAnimal::StartWalkingFreely() {
    std::optional<pw::Vec3> dest = drawDestination();
    if (!dest) {
        pw::log::game("walk Dest Not Found = " + object().name());
        // Idling reloads the idle timer, so the next search waits for idleTime instead of drawing
        // points every frame.
        ChangeState(0);
        return;
    }
    destPos = *dest;
    c_time = walkTime;
    state = 1;
    if (agent) {
        // GoIdle stopped the agent and set its speed to 0, so both have to be restored for the
        // walk to start.
        agent->setStopped(false);
        agent->speed = walkSpeed;
        agent->setDestination(destPos);
    }
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", false);
        creature::setBool(anim.get(), "walk", true);
    } else {
        creature::crossFade(clips(), walkAnimation);
    }
    destFound = false;
}

void HerdingAnimal::RunAway() { bolt(true); }

// Shared by the howl, which may score in a scare quest, and the check point find, which passes
// false and never does.
void HerdingAnimal::bolt(bool counts) {
    // At most eleven draws; without a destination the animal flees straight from the dog.
    std::optional<pw::Vec3> dest = drawDestination();
    state = 1;
    c_time = RunAwayTime;
    if (dest) {
        destPos = *dest;
        // Cancels an earlier straight flight, which would otherwise stop the agent in each update
        // and override the new path.
        m_fleeLeft = 0;
        if (agent) {
            agent->setStopped(false);
            agent->speed = runSpeed;
            agent->setDestination(destPos);
        }
    } else {
        pw::log::game("run Dest Not Found");
        // Starts level with c_time; update does the moving and counts both down.
        m_fleeLeft = RunAwayTime;
    }
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", true);
        creature::setBool(anim.get(), "walk", false);
    } else {
        creature::crossFade(clips(), RunAnimation);
    }
    RunningAway = true;
    GameEvents* events = GameEvents::receiver();
    // m_counted is tested before count sets it, so the delayed removal is scheduled only by the
    // bolt that scores.
    if (counts && !m_counted && events && events->questType() == LevelType::Scare) {
        count(LevelType::Scare);
        pw::destroy(&object(), 24.0f);
    }
    destFound = false;
}

void HerdingAnimal::RunTowardsTarget() {
    if (!TargetPoint) return;
    if (AS && !RunningSounds.empty()) creature::playRandom(AS.get(), RunningSounds, true);
    // Must be read before the next line sets the flag, or a first run would look like a renewed
    // one and might never ask for its destination.
    const bool renewing = isFollowing;
    // Cleared on arrival, when the dog leaves and at death.
    isFollowing = true;
    destPos = TargetPoint->transform().position();
    if (agent) {
        agent->setStopped(false);
        agent->speed = runSpeed;
    }
    if (UseMecanim) {
        creature::setBool(anim.get(), "run", true);
        creature::setBool(anim.get(), "walk", false);
    } else {
        creature::crossFade(clips(), RunAnimation);
    }
    // A renewed run keeps the path it has; the destination is asked for again only without one.
    if (agent && (!renewing || (!agent->hasPath() && !agent->pathPending()))) agent->setDestination(destPos);
}

// ---- 5. Hurt, death and check points --------------------------------------------------------

void HerdingAnimal::HurtEnemy() {
    // A hurt animal only gives a sound and a trigger; its walk, bolt or run goes on. Once dead it
    // ignores further hits.
    if (isDead) return;
    creature::replaceWith(AS.get(), HurtSound);
    pw::log::game("Enemy Hurt");
    creature::setTrigger(anim.get(), "Hit");
}

void HerdingAnimal::Kill_Enemy() {
    if (isDead) return;
    isFollowing = false;
    creature::replaceWith(AS.get(), DeathSoundClip);
    pw::log::game("Enemy Dead");
    // Set early so that a second kill or a late hit returns at once and cannot replay sounds or
    // triggers.
    isDead = true;
    creature::setBool(anim.get(), "run", false);
    creature::setBool(anim.get(), "walk", false);
    creature::setBool(anim.get(), "Idle", false);
    state = 0;
    c_time = idleTime;
    if (agent) {
        agent->speed = 0;
        agent->setStopped(true);
    }
    // Stops update from its next call, so the idle timer loaded above cannot send the dead animal
    // walking in the delay before its removal.
    FreezeAll = true;
    creature::setTrigger(anim.get(), "Dead");
    if (auto* icon = object().getInChildren<MapIcon>(true)) icon->hide();
    pw::destroy(&object(), 5.0f);
}

void HerdingAnimal::foundAtCheckPoint() {
    setEnabled(true);
    // The bolt sets state and timer itself, so it needs no detected dog; with no destination it
    // flees from the quest's dog or the tagged one while Player is empty.
    bolt(false);
}

PW_COMPONENT(HerdingAnimal)
