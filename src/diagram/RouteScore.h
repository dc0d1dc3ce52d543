#pragma once

class Diagram;

// What a routed drawing costs a reader: the points where wires of different nets cross,
// and the length of all wires (a shared stretch counted for every wire along it).
struct RouteScore
{
    // One crossing weighs as much as this length of wire: a detour of a column or two is
    // worth a crossing less, a wire led across half the figure is not.
    static constexpr double lengthPerCrossing = 600;

    long long crossings = 0;
    double length = 0;

    double cost() const { return length + lengthPerCrossing * double(crossings); }
    bool betterThan(const RouteScore &other) const { return cost() < other.cost() - 0.5; }
};

RouteScore scoreRoutes(const Diagram &diagram);
