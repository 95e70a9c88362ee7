import { describe, expect, it } from "vitest";
import { HELP_BASE, helpPages, helpUrl } from "./helpTopics";

describe("help pages", () => {
  it.each([
    [helpPages.compare.url, `${HELP_BASE}/compare`],
    [helpPages.cameraClock.url, `${HELP_BASE}/editing-many#fix-a-camera-clock`],
    [helpUrl("settings"), `${HELP_BASE}/settings`],
  ])("%s", (got, want) => {
    expect(got).toBe(want);
  });
  it("lives under the site's /help path", () => {
    expect(new URL(HELP_BASE).pathname).toBe("/help");
  });
});
