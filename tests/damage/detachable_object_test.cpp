// Detachable parts: wear, coming loose on a hinge, falling off, and forwarding contacts.
#include <set>

#include "damage/glass_do.h"
#include "damage/vehicle_damage_fixture.h"
#include "platform/physics/joints.h"

namespace wf::test {
namespace {

// Hangs door-like parts on a test car and drives each through its stages: attached, loose on a
// hinge or without one, then detached. A test sets the part's fields first, then runs a frame so
// that the part starts with them, and only then applies a force. Coming loose happens inside the
// force call, while detaching is decided by a later update, so many tests check both sides of a
// frame. Parts get no hinge unless the test gives them one, and such a part falls off at its first
// check after coming loose.
class DetachableTest : public VehicleDamageTest {
 protected:
  void SetUp() override {
    VehicleDamageTest::SetUp();
    car = MakeVehicle("Car", 1500.0f);
    AddMeshObject(car.root, "Body",
                  PointMesh(Mirrored({{0.9f, 0.5f, 2.2f}, {-0.9f, 0.5f, 2.2f}, {0.9f, 1.2f, 0.5f}})));
    car.root->AddComponent<BoxCollider>()->SetSize({1.8f, 1.0f, 4.4f});
  }
  /// A door-like part straight below the root, with a box collider and a lamp under it.
  DetachableObject* Part(const std::string& name, const Vec3& localPos = {0.9f, 0.5f, 0.3f}) {
    Object* o = CreateObject(name, car.root);
    o->transform().SetLocalPosition(localPos);
    auto* box = o->AddComponent<BoxCollider>();
    box->SetSize({0.05f, 0.8f, 1.0f});
    // Starts off, so that a test can see the part switch its own collider on when it comes loose.
    box->SetEnabled(false);
    Object* lamp = CreateObject(name + "Lamp", o);
    lamp->AddComponent<GlassDO>();
    auto* d = o->AddComponent<DetachableObject>();
    d->Mass = 0.1f;
    return d;
  }
  static PartJoint Hinge(const Vec3& anchor, const Vec3& axis = {0, 1, 0}) {
    PartJoint j;
    j.hingeAnchor = anchor;
    j.hingeAxis = axis;
    j.useLimits = true;
    j.minLimit = -60;
    j.maxLimit = 0;
    return j;
  }

  TestVehicle car;
};

TEST_F(DetachableTest, ForcesWearThePartCumulativelyOrMustReachLooseForce) {
  struct Case {
    const char* name;
    bool useLoseHealth;
    float looseForce;
    std::vector<float> forces;
    int looseAfter;  // index of the force that makes it loose; -1: never
  };
  // The first row loses 0.4 + 0.4 + 0.2 = 1.0, so it comes loose at index 2, and the extra 5.0
  // shows that it stays loose. In the second row the forces add up to far more than 1, yet no
  // single one reaches it.
  const Case cases[] = {
      {"cumulative 0.4 + 0.4 + 0.2", true, 1.0f, {0.4f, 0.4f, 0.2f, 5.0f}, 2},
      {"single forces below 1", false, 1.0f, {0.99f, 0.99f, 0.99f, 0.5f}, -1},
      {"a single force of exactly 1", false, 1.0f, {0.2f, 1.0f}, 1},
      {"LooseForce -1 never", true, -1.0f, {100.0f, 1000.0f}, -1},
  };
  for (const Case& c : cases) {
    DetachableObject* d = Part(c.name);
    d->UseLoseHealth = c.useLoseHealth;
    d->LooseForce = c.looseForce;
    Frames(1);
    for (size_t i = 0; i < c.forces.size(); ++i) {
      d->SetDamageForce(c.forces[i]);
      EXPECT_EQ(d->IsLoose(), c.looseAfter >= 0 && static_cast<int>(i) >= c.looseAfter)
          << c.name << " #" << i;
    }
  }
}

TEST_F(DetachableTest, LooseFromTheStartKillsItsPartsInTheFirstFrame) {
  DetachableObject* d = Part("Door");
  d->LooseForce = 0.0f;
  auto* lamp = d->object().GetComponentInChildren<GlassDO>();
  // Runs the starts without a frame, which separates what the start does (the part is loose) from
  // what the first update does (the lamp dies).
  engine->RunPendingStarts();
  EXPECT_TRUE(d->IsLoose()) << "before the first frame";
  EXPECT_FALSE(lamp->IsDead());
  Frames(1);
  EXPECT_TRUE(d->ChildsIsDestroyed());
  EXPECT_TRUE(lamp->IsDead());
}

TEST_F(DetachableTest, ComingLooseGivesABodyAndAHingeAndLightensTheVehicle) {
  DetachableObject* d = Part("Door");
  d->Joints = {Hinge({0, 0, 0.5f})};
  d->Mass = 0.1f;
  d->BreakForce = 5000.0f;
  auto* collider = d->object().GetComponent<BoxCollider>();
  Frames(1);
  // With the car both moving and turning, the velocity at the part differs from the one at the
  // car's centre, so copying the body's velocity would fail the check below.
  car.body->SetVelocity({0, 0, 2});
  car.body->SetAngularVelocity({0, 1, 0});
  d->SetDamageForce(5.0f);
  ASSERT_TRUE(d->IsLoose());
  RigidBody* rb = d->RB();
  ASSERT_NE(rb, nullptr);
  EXPECT_EQ(rb->Mass(), 0.1f);
  EXPECT_FLOAT_EQ(car.body->Mass(), 1499.9f);
  EXPECT_TRUE(collider->Enabled());
  const Vec3 expectedVelocity = car.body->GetPointVelocity(d->transform().Position());
  EXPECT_NEAR((rb->Velocity() - expectedVelocity).Magnitude(), 0.0f, 1e-4f);
  HingeJoint* hinge = d->Hinge();
  ASSERT_NE(hinge, nullptr);
  EXPECT_EQ(hinge->ConnectedBody(), car.body);
  EXPECT_FALSE(hinge->AutoConfigureConnectedAnchor());
  // The part is not rotated, so its anchor simply adds to its start position: (0, 0, 0.5) + (0.9,
  // 0.5, 0.3) = (0.9, 0.5, 0.8), the same point that OnStartJointPos must give.
  EXPECT_EQ(hinge->ConnectedAnchor(), Vec3(0, 0, 0.5f) + d->InitialPos());
  EXPECT_EQ(hinge->BreakForce(), 5000.0f);
  EXPECT_FALSE(hinge->EnableCollision());
  EXPECT_NEAR((d->OnStartJointPos() - Vec3(0.9f, 0.5f, 0.8f)).Magnitude(), 0.0f, 1e-5f);
  // Hanging on the hinge: still a child of the vehicle, the hinge point stays on the body.
  car.body->SetVelocity({});
  car.body->SetAngularVelocity({});
  Frames(30);
  EXPECT_FALSE(d->IsDetached());
  EXPECT_EQ(d->transform().Parent(), &car.root->transform());
  const Vec3 onBody = car.root->transform().TransformPoint(d->OnStartJointPos());
  EXPECT_LT((d->transform().TransformPoint(hinge->Anchor()) - onBody).Magnitude(), 0.05f);
}

TEST_F(DetachableTest, TheHingeIsChosenAtRandomAmongTheSetUps) {
  std::set<float> chosen;
  // If the choice is even, 40 draws miss one of the three hinges about 3 times in 10 million runs,
  // so a failure here is hardly ever bad luck.
  for (int i = 0; i < 40; ++i) {
    DetachableObject* d = Part("Door" + std::to_string(i));
    d->Joints = {Hinge({0, 0, 0.5f}), Hinge({0, 0, -0.5f}), Hinge({0, 0.4f, 0}, {0, 0, 1})};
    Frames(1);
    d->SetDamageForce(2.0f);
    ASSERT_NE(d->Hinge(), nullptr);
    // Folds the anchor into one distinct key per set-up: 5, -5 and 0.4.
    chosen.insert(d->Hinge()->Anchor().z * 10 + d->Hinge()->Anchor().y);
    Destroy(&d->object());
  }
  EXPECT_EQ(chosen.size(), 3u);
}

TEST_F(DetachableTest, AHingePointThatDriftsTooFarDetaches) {
  struct Case {
    float pull;
    bool detaches;
  };
  for (const Case c : {Case{0.4f, false}, Case{0.6f, true}}) {
    DetachableObject* d = Part("Door");
    d->Joints = {Hinge({0, 0, 0.5f})};
    // Rules out a broken hinge as the cause, leaving the drift alone to detach the part.
    d->BreakForce = 1e9f;
    Frames(1);
    d->SetDamageForce(2.0f);
    d->Update();  // first check: kills the parts under it
    // The part is only shifted, not turned, so its hinge point drifts by exactly the pull. Calling
    // Update directly leaves no physics step in which the joint could draw it back.
    d->transform().SetLocalPosition(d->InitialPos() + Vec3(c.pull, 0, 0));
    d->Update();
    EXPECT_EQ(d->IsDetached(), c.detaches) << c.pull;
    EXPECT_EQ(d->transform().Parent() == nullptr, c.detaches) << c.pull;
    if (c.detaches) {
      EXPECT_NE(d->Hinge(), nullptr) << "a drift detach keeps the hinge";
    }
    Destroy(&d->object());
    Frames(1);
  }
}

TEST_F(DetachableTest, FallsOffWhenTheHingeBreaksOrThereIsNone) {
  // Breaks: a weak hinge, and the car yanked away from the part.
  DetachableObject* weak = Part("Weak");
  weak->Joints = {Hinge({0, 0, 0.5f})};
  weak->BreakForce = 1.0f;
  // A part this heavy on so weak a hinge loads the joint well past its break force once the car is
  // yanked away.
  weak->Mass = 10.0f;
  // No hinge set-ups.
  DetachableObject* none = Part("None", {-0.9f, 0.5f, 0.3f});
  Frames(1);
  weak->SetDamageForce(2.0f);
  none->SetDamageForce(2.0f);
  EXPECT_FALSE(none->IsDetached());
  EXPECT_EQ(none->Hinge(), nullptr);
  Frames(1);
  EXPECT_TRUE(none->IsDetached()) << "detached in the next frame";
  EXPECT_EQ(none->transform().Parent(), nullptr);
  car.body->SetVelocity({0, 0, 20});
  Frames(10);
  EXPECT_TRUE(weak->IsDetached());
  EXPECT_EQ(weak->Hinge(), nullptr);
  EXPECT_EQ(weak->transform().Parent(), nullptr);
  EXPECT_FALSE(weak->Enabled());
}

TEST_F(DetachableTest, WithoutAVehicleBodyThePartIsUnparentedAtOnce) {
  Object* crate = CreateObject("Crate");
  Object* lid = CreateObject("Lid", crate);
  auto* d = lid->AddComponent<DetachableObject>();
  Frames(1);
  EXPECT_EQ(d->ParentBody(), nullptr);
  // LooseForce is left at its default here, so the test relies on a force of 2 being enough to
  // loosen such a part.
  d->SetDamageForce(2.0f);
  EXPECT_TRUE(d->IsLoose());
  EXPECT_EQ(lid->transform().Parent(), nullptr);
  EXPECT_NE(d->RB(), nullptr);
  Frames(1);
  EXPECT_TRUE(d->IsDetached());
}

TEST_F(DetachableTest, DetachingMayMoveThePartToAnotherLayer) {
  DetachableObject* d = Part("Door");
  d->SetNewLayerAfterDetach = true;
  d->LayerAfterDetach = 9;
  // Fetched while the lamp is still the part's only child, and used after detaching to show that
  // the layer change does not spread to children.
  Object* lamp = &d->object().transform().GetChild(0)->object();
  Frames(1);
  d->SetDamageForce(2.0f);
  Frames(1);
  ASSERT_TRUE(d->IsDetached());
  EXPECT_EQ(d->object().Layer(), 9);
  EXPECT_EQ(lamp->Layer(), 0) << "only the part's own object";
}

TEST_F(DetachableTest, LoosePartsForwardContactsUntilDetached) {
  DetachableObject* d = Part("Door");       // no hinge: loose, then detached at the next check
  Destroy(d->GetComponent<BoxCollider>());  // only the contacts this test hands over
  int bodyContacts = 0, dents = 0;
  car.vehicle->CollisionAction.Add([&](VehicleController*, const Collision&) { ++bodyContacts; });
  car.damage->OnDamageAction.Add([&](const DamageData&) { ++dents; });
  // Moves past the first 0.1 s, in which the damage controller ignores contacts.
  RunUntil(0.2f);
  const Collision hit = Contact({}, {-30000, 0, 0}, {{1.0f, 0.5f, 0.3f}}, {-1, 0, 0});
  d->OnCollisionEnter(hit);
  EXPECT_EQ(bodyContacts, 0) << "attached parts have no contacts of their own";
  d->SetDamageForce(2.0f);
  d->OnCollisionEnter(hit);
  EXPECT_EQ(bodyContacts, 1);
  EXPECT_EQ(dents, 1);
  // This long frame does two jobs: its update detaches the hingeless part, and it outlasts the 0.1
  // s pause between reports. Without the second, the unchanged dent count below could come from
  // the throttle instead of the detaching.
  engine->RunFrame(0.2f);
  ASSERT_TRUE(d->IsDetached());
  d->OnCollisionEnter(hit);
  EXPECT_EQ(bodyContacts, 1);
  EXPECT_EQ(dents, 1);
}

}  // namespace
}  // namespace wf::test
