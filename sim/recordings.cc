/*
 * Fixed profile settings for long recordings: many trips, fleet driving and a single day-long
 * trip.
 */
#include "recordings.h"

namespace sim {

Profile FifteenDays() {
  ProfileShape shape;
  shape.start_seconds = kRecordingDayStart + 60;
  shape.drive_minutes = 700;
  shape.pause_minutes = 45;
  // Thirty trips of over twelve hours exceed 15 days, so the count drops until CheckProfile
  // accepts the profile.
  for (shape.operations = 30; shape.operations > 1; --shape.operations) {
    Profile p = MakeProfile(shape);
    if (CheckProfile(p).empty()) return p;
  }
  return MakeProfile(shape);
}

DrivingShape FleetDays() {
  DrivingShape shape;
  shape.trips_per_day = 3;
  shape.trip_minutes = 240;
  shape.stand_per_mille = 3;
  shape.max_stand_minutes = 20;
  shape.seed = 2;
  return shape;
}

Profile OneFullDay() {
  ProfileShape shape;
  shape.operations = 1;
  shape.start_seconds = kRecordingDayStart;
  // Leaves two minutes of the day for the standing samples MakeProfile adds.
  shape.drive_minutes = 24 * 60 - 2;
  shape.with_gaps = false;
  return MakeProfile(shape);
}

}  // namespace sim
