#pragma once
// Declaring a class once: what the reflection generator (tools/reflect) reads, and the hook slots.
//
//   class Gauge : public Engine::Component {
//     ORRIN_CLASS(Gauge, Component);   // reflected and hookable
//    public:
//     float speed = 1.0f;              // public: stored in templates and reachable from scripts
//     void Animate(double delta);
//    private:
//     STORED Ref<Engine::Image> fill;  // private, but authored in templates
//   };
//
//   void Gauge::Animate(double delta) {
//     HOOK(Animate, delta);            // first line of every method of a hookable class
//     ...
//   }
//
// The annotations mean something only to the generator, which parses with ORRIN_REFLECTING defined.

#if defined(ORRIN_REFLECTING)
#define ORRIN_ANNOTATE(what) __attribute__((annotate("orrin:" what)))
#else
#define ORRIN_ANNOTATE(what)
#endif

#define STORED ORRIN_ANNOTATE("stored")          // a private field that templates store
#define NOT_STORED ORRIN_ANNOTATE("not_stored")  // a public field that templates leave out
#define HOST_ONLY ORRIN_ANNOTATE("host_only")    // a member scripts do not see
#define NO_HOOK ORRIN_ANNOTATE("no_hook")        // a method without a hook slot
#define EXTENSION ORRIN_ANNOTATE("extension")    // a static whose first parameter is the extended object
#define OUT ORRIN_ANNOTATE("out")                // an out parameter: left out of the script call, returned
#define IN_OUT ORRIN_ANNOTATE("in_out")          // passed and returned

/// Reflected, hookable class deriving (through `Base`) from Object.
#define ORRIN_CLASS(Name, Base) \
 public:                        \
  using ThisClass = Name;       \
  using Super = Base;           \
                                \
 private:

/// The first line of every method of a hookable class.
#define HOOK(Method, ...) ((void)0)
/// The first line of every static method of a hookable class.
#define HOOK_STATIC(Method, ...) ((void)0)
