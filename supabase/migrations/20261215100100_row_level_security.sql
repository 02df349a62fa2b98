-- Who sees what. Signed-in users (role authenticated, their id in auth.uid()) read and write only their
-- own time entries and read their own user row; they read the active projects with their clients and
-- tasks, plus whatever project, client and task their own entries point at (an entry of an archived
-- project still shows with its project). Anonymous callers read nothing.

revoke all on public."User", public.app_settings, public."Client", public."Project", public."Task",
    public."TimeEntry" from public, anon, authenticated;

grant select on public."User", public.app_settings, public."Client", public."Project", public."Task"
    to authenticated;
grant select, insert, update, delete on public."TimeEntry" to authenticated;

alter table public."User" enable row level security;
alter table public.app_settings enable row level security;
alter table public."Client" enable row level security;
alter table public."Project" enable row level security;
alter table public."Task" enable row level security;
alter table public."TimeEntry" enable row level security;

create policy "User: own row" on public."User"
    for select to authenticated using (id = auth.uid());

create policy "app_settings: signed-in users" on public.app_settings
    for select to authenticated using (true);

create policy "TimeEntry: own rows" on public."TimeEntry"
    for select to authenticated using ("userId" = auth.uid());
create policy "TimeEntry: insert own" on public."TimeEntry"
    for insert to authenticated with check ("userId" = auth.uid());
create policy "TimeEntry: update own" on public."TimeEntry"
    for update to authenticated using ("userId" = auth.uid()) with check ("userId" = auth.uid());
create policy "TimeEntry: delete own" on public."TimeEntry"
    for delete to authenticated using ("userId" = auth.uid());

-- The subqueries below run under the caller's own policies, so "visible" chains through:
-- entry -> project -> task / client.
create policy "Project: active or used by own entries" on public."Project"
    for select to authenticated using (
        status = 'active'
        or exists (select from public."TimeEntry" e
                   where e."projectId" = "Project".id and e."userId" = auth.uid()));

create policy "Task: of a visible project" on public."Task"
    for select to authenticated using (
        exists (select from public."Project" p where p.id = "Task"."projectId"));

create policy "Client: of a visible project" on public."Client"
    for select to authenticated using (
        exists (select from public."Project" p where p."clientId" = "Client".id));
