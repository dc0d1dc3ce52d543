#pragma once

class Diagram;

// What a routed drawing costs a reader: the points where wires of different nets cross,
// the length of all wires (a shared stretch counted for every wire along it) and the wires
// that step back into their input.
struct RouteScore
{
    // One crossing weighs as much as this length of wire: a detour of a column or two is
    // worth a crossing less, a wire led across half the figure is not.
    static constexpr double lengthPerCrossing = 600;
    // A wire that steps a little way out from its box and turns back into the input reads as
    // a bump; a wire entering straight is worth a detour of a short stretch.
    static constexpr double lengthPerStepBack = 150;

    long long crossings = 0;
    double length = 0;
    int stepsBack = 0;

    double cost() const
    {
        return length + lengthPerCrossing * double(crossings) + lengthPerStepBack * stepsBack;
    }
    bool betterThan(const RouteScore &other) const { return cost() < other.cost() - 0.5; }
};

RouteScore scoreRoutes(const Diagram &diagram);
