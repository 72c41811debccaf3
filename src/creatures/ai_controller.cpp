// AIController. Contents: 1. fields  2. start-up and state changes  3. per frame  4. chase and
// strikes  5. detection, hurt and death
#include "creatures/ai_controller.h"

#include "creatures/damage_carrier.h"
#include "game/map_icon.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/nav/nav_agent.h"

// ---- 1. Fields ------------------------------------------------------------------------------

void AIController::describe(pw::Describe<AIController>& d) {
    using A = AIController;
    d.field("moveFreely", &A::moveFreely);
    d.field("StayIdle", &A::StayIdle);
    d.field("Aggressive", &A::Aggressive);
    d.field("isAnimal", &A::isAnimal);
    d.field("walkTime", &A::walkTime).range(0, 1e6);
    d.field("idleTime", &A::idleTime).range(0, 1e6);
    d.field("MoveRadius", &A::MoveRadius).range(0, 1e5);
    d.field("DetectRange", &A::DetectRange).range(0, 1e5);
    d.field("LostSightDistance", &A::LostSightDistance).range(0, 1e6);
    d.field("AttackDistance", &A::AttackDistance).range(0, 1e6);
    d.field("destPos", &A::destPos);
    d.field("walkSpeed", &A::walkSpeed).range(0, 1000);
    d.field("runSpeed", &A::runSpeed).range(0, 1000);
    d.field("DeathSoundClip", &A::DeathSoundClip);
    d.field("HurtSound", &A::HurtSound);
    d.field("agent", &A::agent);
    d.field("anim", &A::anim);
    d.field("isEnemyDetected", &A::isEnemyDetected);
    d.field("leftCollider", &A::leftCollider);
    // The code sets three values: 0 idle, 1 walking, 3 chasing or striking. 2 is inside the range,
    // but nothing here sets it.
    d.field("state", &A::state).range(0, 3);
    d.field("tempStoppingDist", &A::tempStoppingDist);
    d.field("c_time", &A::c_time);
    d.field("FreezeAll", &A::FreezeAll);
    d.field("startMove", &A::startMove);
    d.field("isAttacking", &A::isAttacking);
    d.field("PlayerDied", &A::PlayerDied);
    d.field("Player", &A::Player);
    d.field("Attacks", &A::Attacks);
    d.field("isDead", &A::isDead);
    d.field("RoboSounds", &A::RoboSounds);
    d.field("isFollowing", &A::isFollowing);
    d.field("AS", &A::AS);
    d.op("ChangeState", &A::ChangeState);
    d.op("GoIdle", &A::GoIdle);
    d.op("StartWalkingFreely", &A::StartWalkingFreely);
    d.op("StartFollowingPlayer", &A::StartFollowingPlayer);
    d.op("PrepareToAttack", &A::PrepareToAttack);
    d.op("OnAttack", &A::OnAttack);
    d.op("CanAttackAgain", &A::CanAttackAgain);
    d.op("PassTransform", &A::PassTransform);
    d.op("ExitCollider", &A::ExitCollider);
    d.op("HurtEnemy", &A::HurtEnemy);
    d.op("Kill_Enemy", &A::Kill_Enemy);
}

// ---- 2. Start-up and state changes ----------------------------------------------------------

void AIController::start() {
    // References assigned in the scene are kept; only empty ones are looked up on this object. A
    // missing agent or animator is reported and then tolerated, which is why later code tests
    // agent before use.
    if (!agent) agent = object().get<pw::NavAgent>();
    if (!anim) anim = object().get<pw::Animator>();
    if (!AS) AS = object().get<pw::AudioSource>();
    if (!agent) creature::warnOnce(object(), m_warned, "AIController has no NavAgent; it does not walk");
    if (!anim) creature::warnOnce(object(), m_warned, "AIController has no Animator; it shows no states");
    ChangeState(0);
}

void AIController::clearMoveFlags() {
    creature::setBool(anim.get(), "Follow", false);
    creature::setBool(anim.get(), "Walk", false);
    creature::setBool(anim.get(), "Idle", false);
}

void AIController::stopAgent() {
    if (agent) agent->setStopped(true);
}

// Handles idling (0) and free walking (1) only. The chase, state 3, is entered through
// StartFollowingPlayer, which sets its own flags.
void AIController::ChangeState(int x) {
    clearMoveFlags();
    if (x == 0) GoIdle();
    else if (x == 1 && moveFreely) StartWalkingFreely();
}

void AIController::GoIdle() {
    startMove = false;
    // With StayIdle the timer is not refilled, as update then never reads it to leave the idle
    // state.
    if (!StayIdle) c_time = idleTime;
    state = 0;
    if (agent) {
        agent->speed = 0;
        agent->setStopped(true);
    }
    creature::setBool(anim.get(), "Idle", true);
}

std::optional<pw::Vec3> AIController::RandomNavmeshLocation() {
    return creature::randomMeshPoint(transform().position(), MoveRadius);
}

bool AIController::IsDestinationReachable(pw::Vec3 TargetPos) { return creature::reachable(agent.get(), TargetPos); }

// Starts a walk to a random reachable point, lasting walkTime at most. On failure the state stays
// 0 with the timer run out, so update tries again on the next frame.
void AIController::StartWalkingFreely() {
    // A failed draw (no mesh point) is unreachable, never the world origin.
    std::optional<pw::Vec3> dest = RandomNavmeshLocation();
    if (dest && agent && IsDestinationReachable(*dest)) {
        destPos = *dest;
        c_time = walkTime;
        agent->setStopped(false);
        state = 1;
        agent->speed = walkSpeed;
        startMove = true;
        creature::setBool(anim.get(), "Walk", true);
        agent->setDestination(destPos);
        return;
    }
    if (std::optional<pw::Vec3> other = RandomNavmeshLocation()) destPos = *other;
    // Counts failed draws, whatever its name suggests. The tenth failure resets it and goes back
    // to idling, which refills the timer, so a creature with nowhere to go pauses for idleTime
    // instead of searching every frame.
    tempStoppingDist += 1;
    if (tempStoppingDist >= 10) {
        tempStoppingDist = 0;
        ChangeState(0);
    }
}

// ---- 3. Per frame ---------------------------------------------------------------------------

float AIController::playerDistance() const {
    // Gives 0 without a player, which would read as "within reach"; the callers therefore test
    // Player first.
    return Player ? glm::length(Player->transform().position() - transform().position()) : 0.0f;
}

// Runs in a fixed order: timer, sinking of a dead body, the idle and walk cycle, then arrival,
// chase, end of strike and loss of the dog. The last four are skipped while the creature is
// frozen, not aggressive, or the dog is out of play.
void AIController::update() {
    const float dt = pw::Time::deltaTime();
    if (c_time > 0 && !FreezeAll) c_time -= dt;
    if (isDead && agent && agent->baseOffset > 0) {
        // A dead creature whose agent floats above the ground sinks at 10 units a second: an
        // offset of 5 is gone in half a second. m_sunk lets the removal be ordered once only.
        agent->baseOffset -= 10.0f * dt;
        if (agent->baseOffset <= 0 && !m_sunk) {
            m_sunk = true;
            pw::destroy(&object(), 2.5f);
        }
    }
    if (!StayIdle) {
        if (state == 1 && c_time <= 0) ChangeState(0);
        else if (state == 0 && c_time <= 0) ChangeState(1);
    }
    if (FreezeAll || PlayerDied || !Aggressive) return;

    // Ends a walk that is within 10 units of its goal. The stopped and detected tests keep this
    // from firing during a chase, when the agent's remaining distance has no meaning.
    if (agent && !agent->isStopped() && agent->speed > 0 && startMove && !isEnemyDetected &&
        agent->remainingDistance() <= 10.0f) {
        startMove = false;
        ChangeState(0);
    }

    if (Player && isEnemyDetected && state == 3) {
        const float d = playerDistance();
        if (d <= AttackDistance && !isAttacking) {
            // An empty draw leaves isAttacking false, so no strike begins and no timer has to run
            // out.
            if (std::optional<int> x = creature::anyIndex(Attacks.size())) {
                isAttacking = true;
                PrepareToAttack(*x);
            }
        } else if (playerDistance() > AttackDistance + 5 && !isAttacking && !isFollowing) {
            StartFollowingPlayer();
        } else {
            // Reached while chasing, during a strike, and in the 5-unit band outside
            // AttackDistance. With AttackDistance 6, a creature that is not following only turns
            // at distance 9 and starts running beyond 11. The band keeps it from switching between
            // standing and running at the edge.
            transform().lookAt(Player->transform().position());
            // Keeps only the turn around the vertical axis, so a dog standing higher or lower does
            // not tilt the body.
            transform().setEulerAngles(pw::Vec3(0, transform().eulerAngles().y, 0));
            if (isFollowing && Player) transform().setPosition(transform().position() + transform().forward() * runSpeed * dt);
        }
    }

    // c_time doubles as the strike's timer: PrepareToAttack sets it and CanAttackAgain restarts
    // it. Until it runs out, isAttacking blocks a new strike and a new chase.
    if (isAttacking && isEnemyDetected && c_time <= 0) {
        isAttacking = false;
        // The strike is over: a dog that stepped out of reach is run at again.
        if (Player && state == 3 && !isFollowing && playerDistance() > AttackDistance) StartFollowingPlayer();
    }

    // Leaving the detection volume is not enough to be forgotten: the dog must also be at least
    // LostSightDistance away. Clearing both flags lets PassTransform detect it afresh.
    if (leftCollider && Player && playerDistance() >= LostSightDistance && isEnemyDetected) {
        isEnemyDetected = false;
        leftCollider = false;
        ChangeState(0);
    }
}

// ---- 4. Chase and strikes -------------------------------------------------------------------

void AIController::StartFollowingPlayer() {
    if (AS && !AS->isPlaying()) creature::playRandom(AS.get(), RoboSounds, false);
    isAttacking = false;
    isFollowing = true;
    c_time = 0;
    // The agent is stopped because update moves the transform itself during the chase; destPos is
    // only recorded here.
    stopAgent();
    state = 3;
    if (agent) agent->speed = runSpeed;
    if (Player) destPos = Player->transform().position();
    creature::setBool(anim.get(), "Follow", true);
    creature::setBool(anim.get(), "Walk", false);
    creature::setBool(anim.get(), "Idle", false);
}

// Stands still, faces the dog and fires the trigger named after the index, so attack 1 needs an
// animator trigger "Attack1". Clearing isFollowing stops update from pushing the creature forward
// during the strike.
void AIController::PrepareToAttack(int x) {
    if (x < 0 || x >= int(Attacks.size())) return;
    stopAgent();
    c_time = Attacks[std::size_t(x)].attackDelay;
    clearMoveFlags();
    if (Player) creature::faceFlat(transform(), Player->transform().position());
    creature::setTrigger(anim.get(), "Attack" + std::to_string(x));
    isFollowing = false;
}

// Spawns one shot at each set spawn point, then restarts the delay through CanAttackAgain. With an
// attackDelay of 2, a call 0.5 seconds after PrepareToAttack moves the end of the strike from 2 to
// 2.5 seconds. A missing prefab spawns nothing, but the delay still restarts.
void AIController::OnAttack(int x) {
    if (x < 0 || x >= int(Attacks.size())) return;
    const EnemyProjectiles& a = Attacks[std::size_t(x)];
    // Each carrier is set on the creature's side with its status's attack values: left unset, a
    // carrier would count as the dog's and hurt the creature's own kind.
    const StatusC* s = object().get<StatusC>();
    if (a.prefab)
        for (const auto& p : a.spawnPoints)
            if (p)
                if (pw::SceneObject* shot = pw::instantiate(a.prefab, p->transform().position(), p->transform().rotation()))
                    setCarriers(*shot, s ? s->atk : 0, s ? s->matk : 0, "Enemy", &object());
    CanAttackAgain(x);
}

void AIController::CanAttackAgain(int x) {
    if (x < 0 || x >= int(Attacks.size())) return;
    stopAgent();
    c_time = Attacks[std::size_t(x)].attackDelay;
    creature::setBool(anim.get(), "Follow", false);
    creature::setBool(anim.get(), "Walk", false);
    creature::setBool(anim.get(), "Idle", true);
}

// ---- 5. Detection, hurt and death -----------------------------------------------------------

void AIController::PassTransform(pw::SceneObject* playerTransform) {
    // A dog already detected is ignored, so entering again does not restart the chase or interrupt
    // a strike. FreezeAll keeps a dead creature from noticing anyone.
    if (!playerTransform || !playerTransform->compareTag("Player") || isEnemyDetected || FreezeAll) return;
    isEnemyDetected = true;
    leftCollider = false;
    Player = playerTransform;
    StartFollowingPlayer();
}

void AIController::ExitCollider(pw::SceneObject* playerTransform) {
    if (!playerTransform) return;
    pw::log::game(playerTransform->name());
    // Only notes that the dog has left; update decides by distance when the chase is given up.
    if (playerTransform->compareTag("Player") && !leftCollider) leftCollider = true;
}

void AIController::HurtEnemy() {
    if (isDead) return;
    creature::replaceWith(AS.get(), HurtSound);
    pw::log::game("Enemy Hurt");
    creature::setTrigger(anim.get(), "Hit");
}

// Runs once, guarded by isDead. Everything that could move the body is switched off before the
// "Dead" trigger, and the object goes after 5 seconds.
void AIController::Kill_Enemy() {
    if (isDead) return;
    isFollowing = false;
    creature::replaceWith(AS.get(), DeathSoundClip);
    pw::log::game("Enemy Dead");
    isDead = true;
    clearMoveFlags();
    startMove = false;
    state = 0;
    c_time = idleTime;
    if (agent) {
        agent->speed = 0;
        agent->setStopped(true);
    }
    // Freezing also stops the countdown in update, so an idleTime above zero, loaded just before,
    // never runs out and the body does not start walking.
    FreezeAll = true;
    creature::setTrigger(anim.get(), "Dead");
    if (auto* icon = object().getInChildren<MapIcon>(true)) icon->hide();
    pw::destroy(&object(), 5.0f);
}

void AIController::statusDied(StatusC& s, const std::string& tag) {
    // Deaths of other tags are ignored. The flag halts this creature's hunting in update until
    // dogInPlay(true) clears it.
    if (tag == "Player") PlayerDied = true;
}

void AIController::dogInPlay(bool inPlay) {
    // Sets the flag on every controller found, so one call makes them all leave the dog alone or
    // resume.
    for (AIController* c : pw::engine().findObjectsOfType<AIController>(true)) c->PlayerDied = !inPlay;
}

void EnemyProjectiles::describe(pw::Describe<EnemyProjectiles>& d) {
    d.field("prefab", &EnemyProjectiles::prefab);
    d.field("spawnPoints", &EnemyProjectiles::spawnPoints);
    // May be 0: the strike then counts as over as soon as update next checks the timer.
    d.field("attackDelay", &EnemyProjectiles::attackDelay).range(0, 1e6);
}

PW_COMPONENT(AIController)
