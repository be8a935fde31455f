// Rigid bodies, colliders, contact and trigger reports, joints and queries in the physics world.
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "physics_fixture.h"
#include "platform/geometry/mesh.h"
#include "platform/geometry/mesh_generators.h"
#include "platform/render/renderer.h"
#include "platform/render/terrain.h"
#include "platform/scene/registry.h"

namespace wf::test::physics {
namespace {

// The engine advances in fixed steps of 0.02 s, so the expected values come from the step-by-step
// sum, not from the smooth formula. After 50 steps the speed is 9.81 m/s and the drop is 9.81 ×
// 0.0004 × 1275 = 5.003 m, where g·t²/2 would give 4.905 m. The tolerance of 1 mm tells the two
// apart, so a change of integrator or step size shows up here.
TEST_F(PhysicsTest, FreeFallFollowsGravity) {
  RigidBody* ball = DynamicSphere("Ball", {0, 100, 0}, 0.5f, 3.0f);
  Steps(50);
  // Semi-implicit Euler: after n steps y = y0 - g dt² n(n+1)/2, v = -g dt n.
  const float dt = 0.02f, g = 9.81f;
  EXPECT_NEAR(ball->Velocity().y, -g * dt * 50, 1e-3f);
  EXPECT_NEAR(ball->transform().Position().y, 100 - g * dt * dt * 50 * 51 / 2, 1e-3f);
  EXPECT_NEAR(ball->Velocity().x, 0.0f, 1e-6f);

  // The two ways of switching gravity off are checked one at a time against the same velocity v.
  // First the world's gravity is zero while the body still accepts it, then the world's gravity is
  // back while the body refuses it.
  physics->SetGravity({0, 0, 0});
  const Vec3 v = ball->Velocity();
  Steps(10);
  EXPECT_NEAR((ball->Velocity() - v).Magnitude(), 0.0f, 1e-4f) << "no gravity, no change";
  ball->SetUseGravity(false);
  physics->SetGravity({0, -9.81f, 0});
  Steps(10);
  EXPECT_NEAR((ball->Velocity() - v).Magnitude(), 0.0f, 1e-4f) << "body opted out of gravity";
}

// The box starts with its underside 1.5 m above the floor and lands after about 27 steps at
// roughly 5.4 m/s, so its 4 kg need an impulse of about 21 N·s to stop. Both objects carry a
// recorder, which lets the test compare the two views of one contact.
TEST_F(PhysicsTest, DropReportsImpulseOfMassTimesVelocityChange) {
  Object* floor = Floor();
  auto* floorRec = floor->AddComponent<ReportRecorder>();
  RigidBody* box = DynamicBox("Box", {0, 2.0f, 0}, {1, 1, 1}, 4.0f);
  auto* rec = box->object().AddComponent<ReportRecorder>();
  float lastVy = 0;
  // Stops on the step that first reports the contact. The velocity is read before that step
  // because afterwards the contact has already changed it; the cap of 100 steps ends the loop if
  // no report comes.
  for (int i = 0; i < 100 && rec->enters.empty(); ++i) {
    lastVy = box->Velocity().y;
    Steps(1);
  }
  ASSERT_EQ(rec->enters.size(), 1u);
  const Collision& c = rec->enters[0];
  // The step that made contact also added g·dt before resolving it.
  const float impactSpeed = -lastVy + 9.81f * 0.02f;
  EXPECT_NEAR(c.impulse.y, 4.0f * impactSpeed, 0.12f * 4.0f * impactSpeed);
  EXPECT_LT(std::fabs(c.impulse.x) + std::fabs(c.impulse.z), 0.05f * c.impulse.y);
  EXPECT_NEAR(c.relativeVelocity.y, impactSpeed, 0.1f * impactSpeed) << "floor relative to the box: upwards";
  // The report describes the other side of the contact. The floor has a collider and an object but
  // no body, so its rigidbody is null; code that handles a report has to expect that for static
  // ground.
  EXPECT_EQ(c.collider.Get(), floor->GetComponent<BoxCollider>());
  EXPECT_EQ(c.rigidbody.Get(), nullptr);
  EXPECT_EQ(c.object.Get(), floor);
  ASSERT_GE(c.contacts.size(), 1u);
  for (const ContactPoint& p : c.contacts) {
    EXPECT_NEAR(p.normal.y, 1.0f, 1e-3f) << "out of the floor towards the box";
    EXPECT_NEAR(p.point.y, 0.0f, 0.05f);
  }
  // The floor hears the same contact from its side.
  ASSERT_EQ(floorRec->enters.size(), 1u);
  // The impulse and the normal change sign with the listener: each side is told what acts on
  // itself, so the box is pushed up and the floor down by the same amount.
  EXPECT_NEAR(floorRec->enters[0].impulse.y, -c.impulse.y, 1e-3f);
  EXPECT_EQ(floorRec->enters[0].rigidbody.Get(), box);
  EXPECT_NEAR(floorRec->enters[0].contacts[0].normal.y, -1.0f, 1e-3f);
}

// Three equal balls fall side by side and differ only in how their transform is shown between
// steps. Position() of the body gives the simulated pose, while the transform gives the displayed
// one; the test keeps these apart.
TEST_F(PhysicsTest, InterpolatedBodiesShowPosesBetweenSteps) {
  RigidBody* plain = DynamicSphere("Plain", {0, 100, 0}, 0.5f, 1);
  RigidBody* smooth = DynamicSphere("Smooth", {5, 100, 0}, 0.5f, 1);
  smooth->SetInterpolation(RigidbodyInterpolation::Interpolate);
  RigidBody* ahead = DynamicSphere("Ahead", {10, 100, 0}, 0.5f, 1);
  ahead->SetInterpolation(RigidbodyInterpolation::Extrapolate);
  // The frame times add up to steps plus a remainder: 0.02 runs the first step, 0.01 runs none,
  // and 0.02 more makes 0.03, which runs the second step and leaves 0.01, half a step.
  Frames(1, 0.02f);
  const float y1 = plain->Position().y;
  Frames(1, 0.01f);  // half a step after the first one: no new step
  Frames(1, 0.02f);  // the second step, again half a step behind
  const float y2 = plain->Position().y;
  EXPECT_EQ(plain->transform().Position().y, y2);
  EXPECT_NEAR(smooth->Position().y, y2, 1e-5f) << "the body itself is exact";
  // With y1 = 99.9961 and y2 = 99.9882, the interpolated ball is shown halfway, at 99.9922. The
  // extrapolated one goes on from y2 at -0.3924 m/s for 0.01 s and is shown at 99.9843.
  EXPECT_NEAR(smooth->transform().Position().y, y1 + (y2 - y1) * 0.5f, 1e-4f);
  EXPECT_NEAR(ahead->transform().Position().y, y2 + ahead->Velocity().y * 0.01f, 1e-4f);
  // A displayed pose differs from the simulated one, and a transform moved by code teleports its
  // body. If the engine took its own displayed pose for such a move, the smooth ball would fall
  // behind the plain one during these frames.
  Frames(10, 0.02f);
  EXPECT_NEAR(smooth->Position().y, plain->Position().y, 1e-5f) << "showing a pose never changes the motion";
}

// The box starts 0.1 m above the floor and lands after about 7 of the first 30 steps, which leaves
// some 23 steps of resting contact. The recorder stores each stay in its list but writes a run of
// equal stays as one event, so the expected history has a single "stay:Floor".
TEST_F(PhysicsTest, ContactBeginsStaysAndEndsInOrder) {
  Floor();
  RigidBody* box = DynamicBox("Box", {0, 0.6f, 0}, {1, 1, 1}, 1.0f);
  auto* rec = box->object().AddComponent<ReportRecorder>();
  Steps(30);
  const size_t stays = rec->stays.size();
  EXPECT_GE(stays, 20u);
  box->transform().SetPosition({0, 5, 0});  // code moves the transform: the body teleports
  // Two steps are enough for the contact to end, and short enough that the box falls only about a
  // centimetre from its new place.
  Steps(2);
  EXPECT_NEAR(box->Position().y, 5.0f, 0.1f);
  const std::vector<std::string> expected = {"enter:Floor", "stay:Floor", "exit:Floor"};
  EXPECT_EQ(rec->events, expected);
  // Points keep a stable order while the contact rests: same first point every step.
  ASSERT_GE(rec->stays.size(), 12u);
  // Two neighbouring steps in the middle of the resting phase are compared by index. If the solver
  // listed the same corners in a different order, the first point would jump by up to the width of
  // the box.
  const Vec3 a = rec->stays[10].contacts[0].point, b = rec->stays[11].contacts[0].point;
  EXPECT_LT((a - b).Magnitude(), 1e-3f);
}

// A body is built from the colliders of its own object and of its children. The box sits at the
// root and the sphere 2 m to its right, so a ray or a contact can be traced to one collider while
// the body behind it is the same.
TEST_F(PhysicsTest, ChildCollidersFormTheBodyAndReportToIt) {
  Floor();
  Object* root = CreateObject("Root");
  root->transform().SetPosition({0, 3, 0});
  Object* child = CreateObject("Child", root);
  child->transform().SetLocalPosition({2, 0, 0});
  child->AddComponent<SphereCollider>()->SetRadius(0.5f);
  root->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  RigidBody* rb = root->AddComponent<RigidBody>();
  rb->SetMass(2);
  auto* rootRec = root->AddComponent<ReportRecorder>();
  auto* childRec = child->AddComponent<ReportRecorder>();
  // Adding components does not tie a collider to its body at once; the next step does. Code that
  // needs the owner straight after building an object has to run a step first.
  EXPECT_EQ(child->GetComponent<SphereCollider>()->AttachedRigidbody(), nullptr) << "not synchronised yet";
  Steps(1);
  EXPECT_EQ(child->GetComponent<SphereCollider>()->AttachedRigidbody(), rb);
  // The box has a volume of 1 m³ at x = 0 and the sphere about 0.52 m³ at x = 2, so the centre of
  // mass lies near 2 × 0.52 / 1.52 = 0.68 m.
  EXPECT_NEAR(rb->CenterOfMass().x, 2.0f * 0.52f / (1.0f + 0.52f) * 1.0f, 0.35f) << "volume weighted";

  RaycastHit hit;
  // At x = 2 the ray passes beside the box and can meet only the sphere. It names the child's
  // collider but the root's body, and the height allows for the 4 mm the body fell in its first
  // step.
  ASSERT_TRUE(physics->Raycast({2, 10, 0}, {0, -1, 0}, 20, LayerSet::All(), hit));
  EXPECT_EQ(hit.collider, child->GetComponent<SphereCollider>());
  EXPECT_EQ(hit.rigidbody, rb);
  EXPECT_NEAR(hit.point.y, 3.5f - 9.81f * 0.02f * 0.02f, 0.02f);

  Steps(120);
  // The child moves with the body; both objects hear the floor.
  EXPECT_NEAR(child->transform().Position().x - root->transform().Position().x, 2.0f, 0.2f);
  EXPECT_FALSE(rootRec->enters.empty());
  EXPECT_FALSE(childRec->enters.empty());
}

// The zone fills the heights from 4.5 to 5.5 m, and the ball is dropped from 8 m so that it goes
// in and comes out within the run. Both sides are told, each with the name of the other.
TEST_F(PhysicsTest, TriggersReportEnterAndExitWithoutPushing) {
  Object* zone = StaticBox("Zone", {0, 5, 0}, {4, 1, 4});
  zone->GetComponent<BoxCollider>()->SetTrigger(true);
  auto* zoneRec = zone->AddComponent<ReportRecorder>();
  RigidBody* ball = DynamicSphere("Ball", {0, 8, 0}, 0.25f, 1.0f);
  auto* ballRec = ball->object().AddComponent<ReportRecorder>();
  Steps(75);  // 1.5 s: falls about 11 m, through the zone
  const std::vector<std::string> zoneExpected = {"trigger-enter:Ball", "trigger-exit:Ball"};
  const std::vector<std::string> ballExpected = {"trigger-enter:Zone", "trigger-exit:Zone"};
  EXPECT_EQ(zoneRec->events, zoneExpected);
  EXPECT_EQ(ballRec->events, ballExpected);
  // The speed must be that of a free fall of 75 steps, 14.7 m/s; a push from the zone, however
  // short, would have left it different.
  EXPECT_NEAR(ball->Velocity().y, -9.81f * 0.02f * 75, 1e-2f) << "a trigger does not slow anything";
  RaycastHit hit;
  // The ray covers the heights from 10 down to 4 and so crosses the whole zone. The ball is by now
  // at about -3 m, out of its reach, so a hit could only be the trigger.
  EXPECT_FALSE(physics->Raycast({0, 10, 0}, {0, -1, 0}, 6, LayerSet::All(), hit)) << "rays ignore triggers";
}

// The zone is centred 0.5 m behind the car's rear face with a radius of 2 m, so it overlaps the
// car's own box and the floor from the first step. That makes the missing report for the car and
// the present one for the floor meaningful.
TEST_F(PhysicsTest, TriggerOnABodySensesOthersButNotItsOwnBody) {
  Floor();
  RigidBody* car = DynamicBox("Car", {0, 0.5f, 0}, {2, 1, 4}, 1000);
  Object* zone = CreateObject("Zone", &car->object());
  zone->transform().SetLocalPosition({0, 0, -2.5f});
  auto* zc = zone->AddComponent<SphereCollider>();
  zc->SetRadius(2.0f);
  zc->SetTrigger(true);
  auto* rec = car->object().AddComponent<ReportRecorder>();
  Steps(10);
  EXPECT_EQ(zc->AttachedRigidbody(), car);
  for (const std::string& e : rec->events) EXPECT_NE(e, "trigger-enter:Car") << "its own body";
  EXPECT_NE(std::find(rec->events.begin(), rec->events.end(), "trigger-enter:Floor"), rec->events.end())
      << "a trigger on a body senses the static world";
  // A trailer rolls into the zone, which follows its car.
  RigidBody* trailer = DynamicBox("Trailer", {0, 0.5f, -8}, {1, 1, 1}, 100);
  // The trailer's front starts at z = -7.5 and the zone ends at -4.5. At 12 m/s it covers those 3
  // m in about 13 steps, or a few more with friction, well within the 60 steps allowed.
  trailer->SetVelocity({0, 0, 12});
  bool entered = false;
  for (int i = 0; i < 60 && !entered; ++i) {
    Steps(1);
    // The recorder's list is not cleared between steps, so the whole of it is searched again; once
    // the event is in the list, the flag stays set and ends the loop.
    for (const std::string& e : rec->events) entered |= e == "trigger-enter:Trailer";
  }
  EXPECT_TRUE(entered);
}

// Two boxes stand one behind the other on the ray, with their front faces at 4.5 and 9.5 m.
// Leaving the nearer one's layer out must let the ray pass through it to the farther one, and an
// empty set must hit nothing.
TEST_F(PhysicsTest, RaycastsHonourTheLayerSet) {
  Object* near = StaticBox("Near", {0, 0, 5}, {2, 2, 1});
  near->SetLayer(3);
  Object* far = StaticBox("Far", {0, 0, 10}, {2, 2, 1});
  far->SetLayer(5);
  struct Case {
    LayerSet layers;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  const Case cases[] = {
      {LayerSet::All(), "Near", 4.5f},
      {LayerSet::Of(5), "Far", 9.5f},
      {LayerSet(LayerSet::Of(3).bits | LayerSet::Of(5).bits), "Near", 4.5f},
      {LayerSet::Of(0), nullptr, 0},
      {LayerSet(), nullptr, 0},
  };
  for (const Case& c : cases) {
    RaycastHit hit;
    const bool got = physics->Raycast({0, 0, 0}, {0, 0, 1}, 100, c.layers, hit);
    ASSERT_EQ(got, c.expected != nullptr) << c.layers.bits;
    // The hit is read only when the query reported one; the cases without a hit end here.
    if (!got) continue;
    EXPECT_EQ(hit.object()->Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
  }
  RaycastHit hit;
  // The limit of 4 m ends half a metre before the nearer box, so even a query for all layers finds
  // nothing.
  EXPECT_FALSE(physics->Raycast({0, 0, 0}, {0, 0, 1}, 4.0f, LayerSet::All(), hit)) << "max distance";
  const auto all = physics->RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerSet::All());
  ASSERT_EQ(all.size(), 2u);
  // RaycastAll returns the hits in order of distance, nearest first.
  EXPECT_EQ(all[0].object(), near);
  EXPECT_EQ(all[1].object(), far);
  EXPECT_EQ(physics->RaycastAll({0, 0, 0}, {0, 0, 1}, 100, LayerSet::Of(5)).size(), 1u);
  ASSERT_TRUE(physics->SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, 100, LayerSet::Of(5), hit));
  EXPECT_EQ(hit.object(), far);
  // A sphere cast measures how far the centre travels, not how far away the surface is: the face
  // is at 9.5 m and the sphere's radius is 0.5 m, so it stops at 9.0 m while the contact point is
  // still at 9.5.
  EXPECT_NEAR(hit.distance, 9.0f, 0.05f);
  EXPECT_NEAR(hit.point.z, 9.5f, 0.05f);
  const auto over = physics->OverlapSphere({0, 0, 5}, 0.2f, LayerSet::All());
  ASSERT_EQ(over.size(), 1u);
  EXPECT_EQ(&over[0]->object(), near);
}

// Boxes are met where their surface is: flat faces exactly, edges rounded by the box's 4 cm
// collision margin (as contacts see them), nothing for a ray that starts inside.
TEST_F(PhysicsTest, RaysMeetBoxesOnTheirSurface) {
  StaticBox("Plain", {0, 0, 0}, {2, 1, 4});  // top at 0.5, sides at x = ±1
  const float roll = 10.0f;
  StaticBox("Tilted", {20, 0, 0}, {2, 1, 4}, Quat::Euler(0, 30, roll));
  // The rounding is a quarter circle of radius 0.04 whose centre lies 0.04 inside both faces, at x
  // = 0.96 and y = 0.46. A ray at x = 0.99 is 0.03 from that centre, so it meets the arc 0.0265
  // above it, at y = 0.4865, where the normal is (0.75, 0.66).
  const float r = 0.04f;
  // A ray 1 cm inside the side x = 1 meets the rounded edge below the top.
  const float edgeTop = 0.5f - r + std::sqrt(r * r - 0.03f * 0.03f);
  // A face 0.5 m from the centre and leaning by 10 degrees is met straight above the centre at 0.5
  // / cos 10° = 0.508 m. The turn of 30 degrees about the vertical does not alter this height,
  // only the direction in which the face leans.
  const float tiltedTop = 0.5f / std::cos(roll * kDeg2Rad);
  struct Case {
    const char* what;
    Vec3 origin, dir;
    const char* expected;  // nullptr: no hit
    float distance;
    Vec3 normal;
  };
  const Case cases[] = {
      {"top centre", {0, 10, 0}, {0, -1, 0}, "Plain", 9.5f, {0, 1, 0}},
      {"top near the edge", {0.9f, 10, 1.9f}, {0, -1, 0}, "Plain", 9.5f, {0, 1, 0}},
      {"slanted onto the top", {-3, 3.5f, 0}, {1, -1, 0}, "Plain", 3.0f * std::sqrt(2.0f), {0, 1, 0}},
      {"rounded edge", {0.99f, 10, 0}, {0, -1, 0}, "Plain", 10.0f - edgeTop, {0.75f, 0.661f, 0}},
      {"beside the box", {1.01f, 10, 0}, {0, -1, 0}, nullptr, 0, {}},
      {"side face", {-6, 0.2f, 1}, {1, 0, 0}, "Plain", 5.0f, {-1, 0, 0}},
      {"end face", {0.3f, -0.2f, 9}, {0, 0, -1}, "Plain", 7.0f, {0, 0, 1}},
      {"from inside", {0, 0, 0}, {0, -1, 0}, nullptr, 0, {}},
      {"short of the top", {0, 10, 0}, {0, -1, 0}, nullptr, 0, {}},  // max distance 9
      {"tilted top",
       {20, 10, 0},
       {0, -1, 0},
       "Tilted",
       10.0f - tiltedTop,
       Quat::Euler(0, 30, roll) * Vec3(0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case is picked by its text, so renaming it in the table means renaming it here too. The
    // top is 9.5 m below the start and the ray ends at 9.
    const float maxDist = std::string(c.what) == "short of the top" ? 9.0f : 20.0f;
    RaycastHit hit;
    const bool got = physics->Raycast(c.origin, c.dir, maxDist, LayerSet::All(), hit);
    ASSERT_EQ(got, c.expected != nullptr);
    const auto all = physics->RaycastAll(c.origin, c.dir, maxDist, LayerSet::All());
    // Each ray is asked twice, since the single and the collecting query must agree on whether
    // there is a hit and at what distance.
    ASSERT_EQ(all.size(), got ? 1u : 0u);
    if (!got) continue;
    EXPECT_EQ(hit.object()->Name(), c.expected);
    EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
    EXPECT_NEAR(all[0].distance, c.distance, 2e-3f);
    // Distances are in metres along the ray, whatever the length of the direction given. The
    // slanted ray has the direction (1, -1, 0) and goes 3 m across and 3 m down, so its distance
    // is 4.24 and not 3.
    EXPECT_NEAR((hit.point - (c.origin + c.dir.Normalized() * c.distance)).Magnitude(), 0.0f, 3e-3f);
    EXPECT_NEAR((hit.normal - c.normal.Normalized()).Magnitude(), 0.0f, 2e-2f);
  }
}

// The ghost and the solid box are alike apart from their layers and stand far enough apart not to
// touch. The ghost alone should fall through; the solid one shows that the floor still holds other
// layers.
TEST_F(PhysicsTest, CollisionMatrixSeparatesLayers) {
  Object* floor = Floor();
  floor->SetLayer(2);
  RigidBody* ghost = DynamicBox("Ghost", {0, 1, 0}, {1, 1, 1}, 1);
  ghost->object().SetLayer(7);
  RigidBody* solid = DynamicBox("Solid", {3, 1, 0}, {1, 1, 1}, 1);
  physics->SetLayerCollision(2, 7, false);
  // The pair is set as (2, 7) and read as (7, 2), and through the mask of layer 2, so the setting
  // must hold in either order.
  EXPECT_FALSE(physics->GetLayerCollision(7, 2));
  EXPECT_FALSE(physics->CollisionMask(2).Contains(7));
  Steps(50);
  EXPECT_LT(ghost->Position().y, -1.0f) << "fell through";
  EXPECT_NEAR(solid->Position().y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ContactsAverageTheTwoMaterials) {
  Object* floor = Floor();
  floor->GetComponent<BoxCollider>()->SetMaterial({0.6f, 0.0f});
  struct Case {
    float friction;       // of the sliding box
    float expectedDecel;  // m/s²: average friction × g
  };
  // Equal materials give 0.6 under many rules of combining, so the second case is the telling one:
  // the average of 0.6 and 0.2 is 0.4, or 3.92 m/s², where the smaller value would give 0.2 and
  // the product 0.12.
  const Case cases[] = {{0.6f, 0.6f * 9.81f}, {0.2f, 0.4f * 9.81f}};
  float x = 0;
  for (const Case& c : cases) {
    RigidBody* box = DynamicBox("Slider", {x, 0.5f, 0}, {1, 1, 1}, 10);
    box->object().GetComponent<BoxCollider>()->SetMaterial({c.friction, 0.0f});
    x += 5;
    Steps(10);
    box->SetVelocity({0, 0, 5});
    // The speed is read one step after it is set, and again ten steps later, a span of 0.2 s.
    // Starting at 5 m/s the box is still sliding at more than 3 m/s by then, so the loss reflects
    // friction at full strength.
    Steps(1);
    const float v0 = box->Velocity().z;
    Steps(10);
    EXPECT_NEAR((v0 - box->Velocity().z) / 0.2f, c.expectedDecel, 0.1f * c.expectedDecel) << c.friction;
  }
  // Bounciness averages too: 1 on 0 gives 0.5, a rebound to about a quarter of the height.
  RigidBody* ball = DynamicSphere("Ball", {20, 4.5f, 0}, 0.5f, 1);
  ball->object().GetComponent<SphereCollider>()->SetMaterial({0.6f, 1.0f});
  float peak = 0;
  bool bounced = false;
  // The bounce is recognised by the vertical speed turning from down to up within one step.
  // Heights count only after that, otherwise the starting height would be the peak. The ball falls
  // 4 m, keeps half its speed and so rises a quarter as high, to 1 m.
  for (int i = 0; i < 150; ++i) {
    const float vy = ball->Velocity().y;
    Steps(1);
    if (vy < 0 && ball->Velocity().y > 0) bounced = true;
    if (bounced) peak = std::fmax(peak, ball->Position().y - 0.5f);
  }
  EXPECT_NEAR(peak, 4.0f * 0.25f, 0.25f);
}

// Gravity is off so that the only change in velocity is the one asked for.
TEST_F(PhysicsTest, ForceModesChangeVelocityAsDocumented) {
  physics->SetGravity({0, 0, 0});
  struct Case {
    ForceMode mode;
    float amount;
    float expectedDv;  // for a 2 kg body over one 0.02 s step
  };
  // Force and Acceleration act over the step, Impulse and VelocityChange at once; Force and
  // Impulse are divided by the mass. For 2 kg and 0.02 s: 100 / 2 × 0.02 = 1, 50 × 0.02 = 1, 10 /
  // 2 = 5, and 5 stays 5.
  const Case cases[] = {{ForceMode::Force, 100, 1.0f},
                        {ForceMode::Acceleration, 50, 1.0f},
                        {ForceMode::Impulse, 10, 5.0f},
                        {ForceMode::VelocityChange, 5, 5.0f}};
  int i = 0;
  for (const Case& c : cases) {
    RigidBody* rb = DynamicBox("B" + std::to_string(i), {float(i) * 5, 0, 0}, {1, 1, 1}, 2.0f);
    Steps(1);
    rb->AddForce({c.amount, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x, c.expectedDv, 1e-3f) << static_cast<int>(c.mode);
    ++i;
  }
  // Off-centre force also spins the body; the point velocity adds the spin.
  RigidBody* rb = DynamicBox("Spin", {0, 20, 0}, {1, 1, 1}, 2.0f);
  Steps(1);
  // The impulse of 10 N·s moves the 2 kg body at 5 m/s wherever it is applied. Applied 1 m to the
  // right it also gives an angular impulse of (1, 0, 0) × (0, 0, 10) = (0, -10, 0), hence the
  // negative spin about y.
  rb->AddForceAtPosition({0, 0, 10}, rb->WorldCenterOfMass() + Vec3(1, 0, 0), ForceMode::Impulse);
  Steps(1);
  EXPECT_NEAR(rb->Velocity().z, 5.0f, 1e-3f);
  EXPECT_LT(rb->AngularVelocity().y, -1.0f) << "a push on the right side forwards turns it left";
  // On the right side the spin itself moves the point forwards, so its speed must exceed the 5 m/s
  // of the centre.
  const Vec3 pv = rb->GetPointVelocity(rb->WorldCenterOfMass() + Vec3(1, 0, 0));
  EXPECT_GT(pv.z, 5.0f);
}

// At 100 m/s a body travels 2 m in a step, ten times the thickness of the wall, so testing for
// overlap at the end of each step could miss it. A sphere and a box are both fired, 1.5 m apart,
// to cover two kinds of shape.
TEST_F(PhysicsTest, FastBodyIsStoppedByAThinWall) {
  physics->SetGravity({0, 0, 0});
  StaticBox("Wall", {10, 0, 0}, {0.2f, 4, 4});
  RigidBody* sphere = DynamicSphere("Bullet", {0, 0, 0}, 0.25f, 1.0f);
  RigidBody* box = DynamicBox("Brick", {0, 0, 1.5f}, {0.5f, 0.5f, 0.5f}, 1.0f);
  Steps(1);
  sphere->SetVelocity({100, 0, 0});
  box->SetVelocity({100, 0, 0});
  Steps(50);
  // The wall's near face is at x = 9.9; a centre beyond it would mean that the body had gone into
  // the wall or through it.
  EXPECT_LT(sphere->Position().x, 9.9f);
  EXPECT_LT(box->Position().x, 9.9f);
}

// Builds a closed cube of eight shared corners. Bits 0, 1 and 2 of a corner's number choose the
// positive side in x, y and z, so corner 5 is (+, -, +). The triangle list relies on this
// numbering and has to change with it.
std::shared_ptr<Mesh> CubeMesh(float half) {
  auto m = std::make_shared<Mesh>();
  std::vector<Vec3> v;
  for (int i = 0; i < 8; ++i)
    v.push_back({(i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half});
  m->SetVertices(v);
  m->SetIndices({0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                 2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3});
  return m;
}

TEST_F(PhysicsTest, ConvexHullFollowsAChangedMesh) {
  Floor();
  Object* o = CreateObject("Hull");
  o->transform().SetPosition({0, 1, 0});
  auto mesh = CubeMesh(0.5f);
  auto* mc = o->AddComponent<MeshCollider>();
  mc->SetMesh(mesh);
  RigidBody* rb = o->AddComponent<RigidBody>();
  rb->SetMass(5);
  rb->SetCenterOfMass({0, 0, 0});
  Steps(100);
  EXPECT_NEAR(rb->Position().y, 0.5f, 0.03f);
  // Deform: stretch the mesh upwards and downwards; the hull rebuilds and the body rests higher.
  std::vector<Vec3> v = mesh->Vertices();
  // v is a copy, so the stretching takes effect only when it is handed back to the mesh.
  for (Vec3& p : v) p.y *= 2.0f;
  mesh->SetVertices(v);
  Steps(100);
  EXPECT_NEAR(rb->Position().y, 1.0f, 0.05f);

  // A large mesh keeps a reduced point set and still matches the shape closely.
  auto sphere = std::make_shared<Mesh>();
  std::vector<Vec3> pts;
  // Places 40 rings of 50 points, 2000 in all, on a sphere of radius 2. The rings are offset by
  // half a step, so no point sits on a pole and the highest ones are at about 1.998 m.
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 50; ++j) {
      const float th = kPi * (i + 0.5f) / 40, ph = 2 * kPi * j / 50;
      pts.push_back(Vec3(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)) * 2.0f);
    }
  sphere->SetVertices(pts);
  mc->SetMesh(sphere);
  Steps(1);
  RaycastHit hit;
  // Both rays are aimed and measured relative to the body, because the larger shape overlaps the
  // floor when it is swapped in and the body may be moving. The second ray passes 0.3 and 0.2 m
  // off the centre, where the sphere is √(4 - 0.09 - 0.04) = 1.97 m wide.
  ASSERT_TRUE(physics->Raycast(rb->Position() + Vec3(0, 10, 0), {0, -1, 0}, 20, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.y - rb->Position().y, 2.0f, 0.1f);
  ASSERT_TRUE(physics->Raycast(rb->Position() + Vec3(10, 0.3f, 0.2f), {-1, 0, 0}, 20, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.x - rb->Position().x, std::sqrt(4.0f - 0.13f), 0.12f);
}

// Objects with a collider and no body are static, and their meshes are used as triangles. The
// first ray is cast before the test has run a step, so the query must find a collider that has
// only just been added.
TEST_F(PhysicsTest, StaticTriangleMeshAndTerrain) {
  Object* ramp = CreateObject("Ramp");
  auto mesh = CubeMesh(1.0f);
  ramp->transform().SetPosition({0, 0, 0});
  ramp->AddComponent<MeshCollider>()->SetMesh(mesh);
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast({0.3f, 5, 0.2f}, {0, -1, 0}, 10, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);

  Object* t = CreateObject("Terrain");
  t->transform().SetPosition({100, -2, 100});
  auto* tc = t->AddComponent<TerrainCollider>();
  const int n = 33;
  // Samples are stored row by row, with x running fastest. The 33 samples span 64 m, which makes
  // cells of 2 m, and a value from 0 to 1 becomes a height from 0 to 10 m above the object's
  // origin at -2.
  std::vector<float> h(n * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) h[z * n + x] = 0.5f + 0.5f * std::sin(x * 0.3f) * std::cos(z * 0.2f);
  tc->SetHeights(n, n, h, {64, 10, 64});
  // The terrain starts at its corner (100, 100) and reaches to 164, so the three points lie on it.
  // The ray and SampleHeight find the height in separate ways, and the test asks that they agree.
  for (Vec3 p : {Vec3(110, 0, 120), Vec3(150.5f, 0, 103.2f), Vec3(131, 0, 161)}) {
    ASSERT_TRUE(physics->Raycast({p.x, 50, p.z}, {0, -1, 0}, 100, LayerSet::All(), hit));
    EXPECT_NEAR(hit.point.y, tc->SampleHeight(p.x, p.z), 0.15f) << p.x << "," << p.z;
    EXPECT_EQ(hit.object(), t);
  }
  RigidBody* ball = DynamicSphere("Ball", {120, 12, 120}, 0.5f, 1);
  Steps(150);
  EXPECT_GT(ball->Position().y, tc->SampleHeight(ball->Position().x, ball->Position().z));
}

TEST_F(PhysicsTest, RaysOnAHeightFieldFindItsSurfaceWithinACellAndAcrossCells) {
  // A field whose samples lie on the plane y = 1 + 0.1 x - 0.05 z (world), so that every
  // triangle lies on it: short rays inside one cell and long ones across many must land on the
  // plane, facing their start, and nowhere off the field.
  Object* t = CreateObject("Terrain");
  t->transform().SetPosition({-20, 0, -10});
  auto* tc = t->AddComponent<TerrainCollider>();
  const int nx = 21, nz = 11;  // 2 m cells over 40 x 20 m
  const Vec3 size{40, 10, 20};
  std::vector<float> h(nx * nz);
  for (int z = 0; z < nz; ++z)
    for (int x = 0; x < nx; ++x) {
      // Turns sample numbers into world positions before applying the plane. The first sample is
      // at (-20, -10), where the plane is 1.5 m high, so 0.15 is stored. The lift of 2 m keeps the
      // stored values between 0.05 and 0.55, as the plane without it would go below zero.
      const float wx = -20 + 2.0f * x, wz = -10 + 2.0f * z;
      h[z * nx + x] = (1 + 0.1f * wx - 0.05f * wz + 2.0f) / size.y;  // the plane, lifted 2 m
    }
  tc->SetHeights(nx, nz, h, size);
  // The height that a hit must have, with the lift included, so its constant is 3.
  auto plane = [](float x, float z) { return 3 + 0.1f * x - 0.05f * z; };
  // For a surface y = a + b·x + c·z the upward normal points along (-b, 1, -c), which gives the
  // signs here.
  const Vec3 up = Vec3(-0.1f, 1, 0.05f).Normalized();
  struct Case {
    Vec3 from, dir;
    float length;
    bool hits;
    bool fromBelow;
  };
  // The surface is close to 3 m high near the middle. The short downward ray from 3.2 covers 0.1 m
  // and ends at 3.1, still 0.075 m above the surface at 3.025, so it must report nothing.
  const Case cases[] = {
      {{0.3f, 3.5f, 0.4f}, {0, -1, 0}, 1.0f, true, false},          // short, straight down, one cell
      {{-7.9f, 2.5f, 5.1f}, {0.1f, -1, -0.1f}, 1.0f, true, false},  // short and slanted, one cell
      {{1.0f, 20, 1.0f}, {0, -1, 0}, 40, true, false},              // long, straight down
      {{-15, 12, -8}, {1, -1, 0.5f}, 60, true, false},              // long, across many cells
      {{0.5f, 2.0f, 0.5f}, {0, 1, 0}, 2.0f, true, true},            // from under the surface
      {{0.5f, 3.2f, 0.5f}, {0, -1, 0}, 0.1f, false, false},         // stops short of it
      {{25, 5, 0}, {0, -1, 0}, 10, false, false},                   // beside the field
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from.x << "," << c.from.y << "," << c.from.z);
    RaycastHit hit;
    const bool got = physics->Raycast(c.from, c.dir, c.length, LayerSet::All(), hit);
    ASSERT_EQ(got, c.hits);
    if (!got) continue;
    EXPECT_NEAR(hit.point.y, plane(hit.point.x, hit.point.z), 1e-4f);
    EXPECT_NEAR(Vec3::Distance(hit.point, c.from), hit.distance, 1e-4f);
    // The normal is turned towards the start of the ray, so a ray from below gets the downward
    // one.
    EXPECT_NEAR(Vec3::Dot(hit.normal, c.fromBelow ? -up : up), 1.0f, 1e-5f);
    EXPECT_EQ(hit.object(), t);
  }
}

// No step is run in this test. Each change must be picked up by the query itself, since code may
// move the ground and cast a ray in the same frame.
TEST_F(PhysicsTest, CollidersTakeShapesFromTheirRenderingSiblings) {
  // A terrain's heights, followed when they change.
  Object* t = CreateObject("Terrain");
  auto* terrain = t->AddComponent<Terrain>();
  terrain->size = {50, 10, 50};
  terrain->heightmapResolution = 17;
  // The resolution is set first because the list must hold 17 × 17 samples. All are 0.3 of the
  // terrain's height of 10 m, so the ground is level at 3 m.
  terrain->SetHeights(std::vector<float>(17 * 17, 0.3f));
  t->AddComponent<TerrainCollider>();
  RaycastHit hit;
  ASSERT_TRUE(physics->Raycast({20, 20, 20}, {0, -1, 0}, 40, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
  terrain->SetHeights(std::vector<float>(17 * 17, 0.6f));
  ASSERT_TRUE(physics->Raycast({20, 20, 20}, {0, -1, 0}, 40, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.y, 6.0f, 1e-3f);

  // A mesh collider without a mesh uses the filter's.
  Object* box = CreateObject("Box");
  box->transform().SetPosition({100, 0, 0});
  box->AddComponent<MeshFilter>()->SetSharedMesh(meshgen::Box({2, 4, 2}));
  auto* mc = box->AddComponent<MeshCollider>();
  ASSERT_TRUE(physics->Raycast({100, 10, 0}, {0, -1, 0}, 20, LayerSet::All(), hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
  EXPECT_EQ(hit.collider, mc);
}

// A body moved by code is driven at 0.04 m per step, 2 m/s, into a loose crate. After 50 steps its
// front face is at 2.5 m, so the crate's centre should be near 2.75 m; the bound of 2.4 allows for
// some overlap.
TEST_F(PhysicsTest, KinematicBodyMovesByCodeAndPushes) {
  Floor();
  Object* o = CreateObject("Pusher");
  o->transform().SetPosition({0, 0.5f, 0});
  o->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
  RigidBody* pusher = o->AddComponent<RigidBody>();
  pusher->SetKinematic(true);
  RigidBody* crate = DynamicBox("Crate", {1.3f, 0.5f, 0}, {0.5f, 0.5f, 0.5f}, 1);
  for (int i = 0; i < 50; ++i) {
    // The target is worked out afresh before each step from where the body is now, so the moves
    // add up to 2 m.
    pusher->MovePosition(pusher->Position() + Vec3(0.04f, 0, 0));
    Steps(1);
  }
  EXPECT_NEAR(pusher->Position().x, 2.0f, 1e-3f);
  EXPECT_NEAR(pusher->Position().y, 0.5f, 1e-4f) << "no gravity on kinematic bodies";
  EXPECT_GT(crate->Position().x, 2.4f);
}

TEST_F(PhysicsTest, JointBreaksJustAboveItsBreakForce) {
  // A 10 kg body hanging from a world anchor pulls with about 98.1 N.
  struct Case {
    float breakForce;
    bool breaks;
  };
  // The two limits lie about 5 % above and below the weight, so a solver whose joint force was off
  // by more than that would fail one of them.
  for (const Case c : {Case{103.0f, false}, Case{93.0f, true}}) {
    Object* o = CreateObject("Weight");
    o->transform().SetPosition({0, 10, 0});
    o->AddComponent<SphereCollider>()->SetRadius(0.2f);
    RigidBody* rb = o->AddComponent<RigidBody>();
    rb->SetMass(10);
    auto* joint = o->AddComponent<ConfigurableJoint>();
    joint->SetAnchor({0, 1, 0});
    joint->SetXMotion(ConfigurableJointMotion::Locked);
    joint->SetYMotion(ConfigurableJointMotion::Locked);
    joint->SetZMotion(ConfigurableJointMotion::Locked);
    joint->SetBreakForce(c.breakForce);
    auto* rec = o->AddComponent<ReportRecorder>();
    // A broken joint is removed, which leaves the plain pointer dangling. The reference turns
    // empty instead and is what the test asks; the pointer is used again only where the joint
    // held.
    Ref<ConfigurableJoint> ref(joint);
    Steps(60);
    EXPECT_EQ(!ref, c.breaks) << c.breakForce;
    if (c.breaks) {
      ASSERT_EQ(rec->breaks.size(), 1u);
      // The hook passes on the limit that was set, to the exact value, and not the force measured
      // on the breaking step.
      EXPECT_EQ(rec->breaks[0], c.breakForce);
      EXPECT_LT(rb->Position().y, 5.0f) << "falls once free";
    } else {
      EXPECT_TRUE(rec->breaks.empty());
      EXPECT_NEAR(rb->Position().y, 10.0f, 0.01f);
      EXPECT_NEAR(joint->CurrentForce().Magnitude(), 98.1f, 2.0f);
    }
    // The next case hangs its weight in the same place, so this one has to be gone first.
    Destroy(o);
    Steps(1);
  }
}

TEST_F(PhysicsTest, HingeSwingsWithinItsLimits) {
  // A door: hinge about the world up axis at its left edge, pushed hard.
  Object* door = CreateObject("Door");
  door->transform().SetPosition({0.5f, 1, 0});
  door->AddComponent<BoxCollider>()->SetSize({1, 2, 0.05f});
  RigidBody* rb = door->AddComponent<RigidBody>();
  rb->SetMass(20);
  rb->SetUseGravity(false);
  auto* hinge = door->AddComponent<HingeJoint>();
  hinge->SetAnchor({-0.5f, 0, 0});
  hinge->SetAxis({0, 1, 0});
  hinge->SetUseLimits(true);
  hinge->SetLimits({-30, 45, 0});
  Steps(1);
  // The push acts at the free edge, 1 m from the hinge, and could turn the door at about 30 rad/s,
  // some 34 degrees in one step. The limits therefore have to stop a fast door, not just hold a
  // slow one.
  rb->AddForceAtPosition({0, 0, 200}, door->transform().TransformPoint({0.5f, 0, 0}), ForceMode::Impulse);
  float maxAngle = -1e9f, minAngle = 1e9f;
  for (int i = 0; i < 100; ++i) {
    Steps(1);
    maxAngle = std::fmax(maxAngle, hinge->Angle());
    minAngle = std::fmin(minAngle, hinge->Angle());
  }
  // Makes sure that the door swung at all; without it a stuck hinge would pass both limit checks.
  // Either sign is accepted, and the limits may be overshot by 2 degrees.
  EXPECT_GT(std::fmax(std::fabs(maxAngle), std::fabs(minAngle)), 25.0f);
  EXPECT_LT(maxAngle, 47.0f);
  EXPECT_GT(minAngle, -32.0f);
  // The hinge point stays put.
  EXPECT_LT((door->transform().TransformPoint({-0.5f, 0, 0}) - Vec3(0, 1, 0)).Magnitude(), 0.02f);

  // A spring pulls it to its target angle.
  hinge->SetUseLimits(false);
  // With gravity off for this body and the limits released, nothing works against the spring, so
  // the door should come to rest at the target itself.
  hinge->SetUseSpring(true);
  hinge->SetSpring({500, 50, 20});
  Steps(200);
  EXPECT_NEAR(std::fabs(hinge->Angle()), 20.0f, 2.0f);
}

TEST_F(PhysicsTest, JointKeepsItsFramesWhenABodyGetsANewShape) {
  // A pendulum held out at 40 degrees by a spring; a dent (new shape) must not move its zero.
  Object* bob = CreateObject("Bob");
  bob->transform().SetPosition({0, 5, 0});
  auto* box = bob->AddComponent<BoxCollider>();
  box->SetSize({0.4f, 2, 0.4f});
  RigidBody* rb = bob->AddComponent<RigidBody>();
  rb->SetMass(5);
  auto* hinge = bob->AddComponent<HingeJoint>();
  hinge->SetAnchor({0, 1, 0});
  hinge->SetAxis({0, 0, 1});
  hinge->SetUseSpring(true);
  // At 40 degrees the weight pulls back with about 5 × 9.81 × sin 40° = 32 N·m, little against
  // this spring, so the angle settles close to its target.
  hinge->SetSpring({2000, 200, 40});
  Steps(150);
  const float before = hinge->Angle();
  EXPECT_GT(std::fabs(before), 30.0f);
  const Vec3 pivot = bob->transform().TransformPoint({0, 1, 0});
  box->SetSize({0.6f, 2.2f, 0.4f});  // the body is rebuilt with a new centre of mass
  Steps(1);
  // The angle is counted from the pose in which the joint was made. If the rebuilt body took its
  // present pose as the new zero, the angle would drop to about 0 here and the spring would drive
  // it on by another 40 degrees.
  EXPECT_NEAR(hinge->Angle(), before, 2.0f);
  Steps(100);
  EXPECT_NEAR(hinge->Angle(), before, 3.0f);
  EXPECT_LT((bob->transform().TransformPoint({0, 1, 0}) - pivot).Magnitude(), 0.02f);
}

// A trailer is drawn to a car by shortening the slack of a joint step by step. The anchors sit on
// the facing sides at z = -0.5 and z = -2.5, so the gap starts at 2 m, the very length allowed,
// and there is no pull at first.
TEST_F(PhysicsTest, SoftLinearLimitCanShrinkEveryStep) {
  physics->SetGravity({0, 0, 0});
  RigidBody* car = DynamicBox("Car", {0, 0, 0}, {1, 1, 1}, 1000);
  RigidBody* trailer = DynamicBox("Trailer", {0, 0, -3}, {1, 1, 1}, 500);
  auto* j = trailer->object().AddComponent<ConfigurableJoint>();
  j->SetConnectedBody(car);
  j->SetAutoConfigureConnectedAnchor(false);
  j->SetAnchor({0, 0, 0.5f});
  j->SetConnectedAnchor({0, 0, -0.5f});
  j->SetXMotion(ConfigurableJointMotion::Limited);
  j->SetYMotion(ConfigurableJointMotion::Limited);
  j->SetZMotion(ConfigurableJointMotion::Limited);
  j->SetLinearLimit({2.0f, 0, 0});
  j->SetLinearLimitSpring({1e7f, 0});
  j->SetEnableCollision(false);
  Steps(5);
  EXPECT_NEAR(trailer->Position().z, -3.0f, 0.01f) << "inside its slack: no pull";
  float limit = 2.0f;
  for (int i = 0; i < 200; ++i) {
    // Each step shortens the slack by 4 %. It falls below 0.01 after about 130 steps and is then
    // set to exactly zero, where it stays; the remaining steps, about 70, give the trailer time to
    // close up.
    limit = limit < 0.01f ? 0.0f : limit * 0.96f;
    j->SetLinearLimit({limit, 0, 0});
    Steps(1);
  }
  const float gap = (trailer->object().transform().TransformPoint({0, 0, 0.5f}) -
                     car->object().transform().TransformPoint({0, 0, -0.5f}))
                        .Magnitude();
  EXPECT_LT(gap, 0.05f);
}

/// Turns its object's "Door" child into a loose part hanging on a hinge when something hits.
class LooseOnHit : public Component {
 public:
  // Has to be set before the first hit, as the hook uses it without a check. The two pointers
  // below stay null until then and tell the test whether the part came loose.
  Object* door = nullptr;
  RigidBody* doorBody = nullptr;
  HingeJoint* hinge = nullptr;
  void OnCollisionEnter(const Collision& c) override {
    // The car also reports the floor, so the name is checked. Testing doorBody makes a second blow
    // harmless: the part comes loose once and the mass is taken from the car once.
    if (doorBody || c.object->Name() != "Hammer") return;
    RigidBody* car = GetComponent<RigidBody>();
    doorBody = door->AddComponent<RigidBody>();
    doorBody->SetMass(10);
    // The new body starts with the velocity the car has at that point, spin included, so that the
    // door goes on moving with the car and the hinge has no sudden difference to absorb.
    doorBody->SetVelocity(car->GetPointVelocity(door->transform().Position()));
    // The door's 10 kg are taken off the car, which keeps the total at 1000 kg.
    car->SetMass(car->Mass() - 10);
    hinge = door->AddComponent<HingeJoint>();
    hinge->SetAutoConfigureConnectedAnchor(false);
    hinge->SetConnectedBody(car);
    hinge->SetAnchor({0, 0, 0.5f});
    hinge->SetAxis({0, 1, 0});
    // The same hinge point in the car's space: (0, 0, 0.5) on the door plus its place (1.1, 0, 0)
    // gives (1.1, 0, 0.5). A plain sum is enough because the door is not turned relative to the
    // car.
    hinge->SetConnectedAnchor(Vec3(0, 0, 0.5f) + door->transform().LocalPosition());
    hinge->SetBreakForce(2000);
    hinge->SetBreakTorque(std::numeric_limits<float>::infinity());
  }
};

// Bodies and joints are added here from inside a contact report, while the step's results are
// being handed out. The test follows the door from being part of the car, to a body on a hinge, to
// a free part.
TEST_F(PhysicsTest, PartComesLooseInAContactHookAndItsHingeBreaks) {
  Floor();
  RigidBody* car = DynamicBox("Car", {0, 0.5f, 0}, {2, 1, 4}, 1000);
  Object* door = CreateObject("Door", &car->object());
  door->transform().SetLocalPosition({1.1f, 0, 0});
  auto* doorCollider = door->AddComponent<BoxCollider>();
  doorCollider->SetSize({0.1f, 0.8f, 1.0f});
  auto* loose = car->object().AddComponent<LooseOnHit>();
  loose->door = door;
  auto* doorRec = door->AddComponent<ReportRecorder>();
  Steps(5);
  EXPECT_EQ(doorCollider->AttachedRigidbody(), car);
  DynamicSphere("Hammer", {0, 3, 0}, 0.3f, 5);
  // The hammer falls 1.7 m to the roof in about 29 steps, so the door has around half of the run
  // to settle on its hinge.
  Steps(60);
  ASSERT_NE(loose->doorBody, nullptr) << "the hammer hit";
  EXPECT_EQ(doorCollider->AttachedRigidbody(), loose->doorBody);
  EXPECT_NEAR(car->Mass(), 990.0f, 1e-3f);
  // It hangs on its hinge: the hinge point stays on the car.
  const Vec3 hingeOnDoor = door->transform().TransformPoint({0, 0, 0.5f});
  const Vec3 hingeOnCar = car->object().transform().TransformPoint({1.1f, 0, 0.5f});
  EXPECT_LT((hingeOnDoor - hingeOnCar).Magnitude(), 0.05f);
  EXPECT_TRUE(doorRec->breaks.empty());
  // Pull the door outwards harder than the hinge holds: the hinge breaks, the door flies off.
  Ref<HingeJoint> hinge(loose->hinge);
  // The loop ends as soon as the hinge is gone. A pull of 3000 against a limit of 2000 should
  // break it within ten steps.
  for (int i = 0; i < 10 && hinge; ++i) {
    loose->doorBody->AddForce({3000, 0, 0});
    Steps(1);
  }
  ASSERT_EQ(doorRec->breaks.size(), 1u);
  EXPECT_EQ(doorRec->breaks[0], 2000.0f);
  EXPECT_FALSE(hinge);
  Steps(20);
  EXPECT_GT(loose->doorBody->Position().x - car->Position().x, 2.0f);
}

// Ownership is worked out again only when something it depends on changed; each case changes
// one of those things between two steps and expects the collider and the wheel under the
// object named "Part" to belong to the body named in the case afterwards.
TEST_F(PhysicsTest, CollidersAndWheelsFollowTheirBodyAcrossHierarchyChanges) {
  struct Case {
    const char* what;
    const char* expectedOwner;  // nullptr: no body
  };
  const Case cases[] = {
      {"moved under another body", "B"}, {"moved under a plain object", nullptr},
      {"moved to the top", nullptr},     {"its own body being destroyed", "A"},
      {"its own body disabled", "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets an engine of its own. SetUp also renews the physics pointer, so gravity has
    // to be set after it and nothing from an earlier case may be used.
    SetUp();
    physics->SetGravity({0, 0, 0});
    RigidBody* a = DynamicBox("A", {0, 0, 0}, {1, 1, 1}, 10);
    RigidBody* b = DynamicBox("B", {5, 0, 0}, {1, 1, 1}, 10);
    Object* plain = CreateObject("Plain");
    plain->transform().SetPosition({-5, 0, 0});
    // A > Inner (a body of its own) > Part (a collider and a wheel).
    Object* inner = CreateObject("Inner", &a->object());
    RigidBody* innerBody = inner->AddComponent<RigidBody>();
    Object* part = CreateObject("Part", inner);
    part->transform().SetLocalPosition({0, 1, 0});
    BoxCollider* box = part->AddComponent<BoxCollider>();
    box->SetSize({0.3f, 0.3f, 0.3f});
    PhysicsWheel* wheel = part->AddComponent<PhysicsWheel>();
    Steps(2);
    // Three objects lie one inside the other and two of them carry a body; the nearest one above
    // the part owns it.
    ASSERT_EQ(box->AttachedRigidbody(), innerBody);
    ASSERT_EQ(wheel->AttachedRigidbody(), innerBody);

    // The change is chosen by the text of the case, so the wording here and in the table must
    // match; with no match nothing would change and the part would keep its first owner.
    const std::string what = c.what;
    if (what == "moved under another body")
      part->transform().SetParent(&b->transform(), true);
    else if (what == "moved under a plain object")
      part->transform().SetParent(&plain->transform(), true);
    else if (what == "moved to the top")
      part->transform().SetParent(nullptr, true);
    else if (what == "its own body being destroyed")
      Destroy(innerBody);
    else if (what == "its own body disabled")
      innerBody->SetEnabled(false);
    // One step straight away: a body being destroyed is gone only at the end of the frame.
    physics->FixedStep(0.02f);
    // Losing the inner body, by destruction or by disabling, hands the part to the next body up,
    // A, while a part with no body above it belongs to none.
    RigidBody* expected = c.expectedOwner ? (std::string(c.expectedOwner) == "A" ? a : b) : nullptr;
    EXPECT_EQ(box->AttachedRigidbody(), expected);
    EXPECT_EQ(wheel->AttachedRigidbody(), expected);
    // Nothing changes after that: the next steps keep the owner.
    Steps(2);
    EXPECT_EQ(box->AttachedRigidbody(), expected);
    EXPECT_EQ(wheel->AttachedRigidbody(), expected);
    TearDown();
  }
}

// A child with a body of its own is simulated in world space. The parent's simulated motion must
// not drag it along, but a move made by code must. The child is put to sleep because a resting
// body has no motion of its own to hide an unwanted shift.
TEST_F(PhysicsTest, ChildBodiesKeepTheirOwnPoseWhenTheirParentMoves) {
  physics->SetGravity({0, 0, 0});
  RigidBody* parent = DynamicBox("Parent", {0, 0, 0}, {1, 1, 1}, 10);
  Object* childObject = CreateObject("Child", &parent->object());
  childObject->transform().SetLocalPosition({3, 0, 0});
  childObject->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
  RigidBody* child = childObject->AddComponent<RigidBody>();
  Steps(2);
  child->Sleep();
  parent->SetVelocity({0, 0, 5});
  Steps(25);
  EXPECT_NEAR(parent->Position().z, 2.5f, 0.05f);
  EXPECT_NEAR(childObject->transform().Position().z, 0.0f, 1e-4f) << "a resting child stays where it rests";
  EXPECT_NEAR(child->Position().z, 0.0f, 1e-4f);
  // Code moving the parent carries the child along.
  parent->transform().SetPosition({0, 0, 10});
  Steps(1);
  // The parent had reached 2.5 m and is set to 10, a jump of 7.5 m, and the child moves by that
  // same amount from z = 0.
  EXPECT_NEAR(child->Position().z, 10.0f - 2.5f, 0.1f);
}

// The same scene is built twice, in the same order and each time in a new engine. The results are
// compared to the last bit, so a dependence on addresses, on leftover state or on unordered
// iteration can show up as a difference.
TEST_F(PhysicsTest, SameScriptGivesTheSameMotion) {
  auto run = [this] {
    SetUp();
    Floor();
    std::vector<RigidBody*> bodies;
    for (int i = 0; i < 6; ++i)
      bodies.push_back(DynamicBox("B", {i * 0.3f, 1.0f + i * 1.1f, i * 0.2f}, {1, 1, 1}, 1 + i));
    Car car = MakeCar({-6, 0.6f, 0});
    car.SetMotor(800);
    car.SetSteer(10);
    Steps(150);
    std::vector<float> out;
    for (RigidBody* b : bodies) {
      const Vec3 p = b->Position();
      out.insert(out.end(), {p.x, p.y, p.z});
    }
    const Vec3 c = car.body->Position();
    // The wheel's speed is added because it is state of its own, which the positions might not
    // reveal within the run.
    out.insert(out.end(), {c.x, c.y, c.z, car.wheels[2]->Rpm()});
    TearDown();
    return out;
  };
  const std::vector<float> a = run(), b = run();
  EXPECT_EQ(a, b);
}

// The settings are read while the engine is made, so the file must be written first, and the test
// builds its own engine instead of using the fixture. Both folders are declared before the engine
// and therefore outlive it.
TEST(PhysicsSettingsTest, ProjectSettingsSetGravityAndTheCollisionMatrix) {
  TempDir content;
  content.Write("resources/PhysicsSettings.json",
                R"({"type": "PhysicsSettings", "gravity": [0, -3, 0],
                    "ignoredLayerPairs": [{"a": 8, "b": 9}, {"a": 40, "b": 1}], "solverIterations": 12})");
  TempDir prefs;
  EngineSetup setup;
  setup.game = false;
  setup.contentDir = content.Path();
  auto engine = MakeTestEngine(prefs, setup);
  PhysicsSystem& physics = PhysicsSystem::Of(*engine);
  EXPECT_EQ(physics.Gravity(), Vec3(0, -3, 0));
  EXPECT_FALSE(physics.GetLayerCollision(9, 8));
  EXPECT_TRUE(physics.GetLayerCollision(8, 8));
  // The pair of 40 and 1 in the file must not touch this one: 40 cut down to five bits is 8, so a
  // number that wrapped around would switch off the pair of 1 and 8.
  EXPECT_TRUE(physics.GetLayerCollision(1, 8));
}

TEST_F(PhysicsTest, RegisteredComponentsHaveAuthoredFields) {
  TypeRegistry& types = engine->Types();
  RegisterPhysicsTypes(types);
  Object* o = CreateObject("Authored");
  // Authored data refers to components by these names, so renaming a class must not change the
  // name it is registered under.
  for (const char* name : {"RigidBody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider",
                           "TerrainCollider", "HingeJoint", "ConfigurableJoint", "PhysicsWheel"}) {
    EXPECT_NE(types.FindComponent(name), nullptr) << name;
  }
  EXPECT_NE(o->AddComponent("CapsuleCollider"), nullptr);
}

// Two bodies told to pass through each other do so for the time given, and then collide
// again: a box dropped through another lands on it once the time is up.
TEST_F(PhysicsTest, IgnoredPairsPassThroughForAWhileThenCollide) {
  Floor();
  RigidBody* low = DynamicBox("Low", {0, 0.5f, 0}, {2, 1, 2}, 50);
  RigidBody* high = DynamicBox("High", {0, 1.2f, 0}, {1, 1, 1}, 5);  // starts 0.3 m inside Low
  // The pair is ignored for 0.3 s, or 15 steps, and the first check comes after 10. By then High
  // has fallen 0.22 m, to 0.98, and Low has felt nothing.
  high->IgnoreCollisionsWith(*low, 0.3f);
  Steps(10);  // 0.2 s: it falls into Low untouched
  EXPECT_LT(high->Position().y, 1.0f);
  EXPECT_NEAR(low->Velocity().Magnitude(), 0.0f, 0.05f);
  Steps(100);  // long after: they collide again, and High is pushed out on top
  // Resting on Low would put High at 1.5 m. The bound of 1.2 is its starting height, so it must
  // have been lifted out and not merely stopped.
  EXPECT_GT(high->Position().y, 1.2f);
  EXPECT_LT(high->Velocity().Magnitude(), 1.0f);
}

}  // namespace
}  // namespace wf::test::physics
