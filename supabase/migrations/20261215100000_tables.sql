-- The organisation's clients, projects and tasks, its users, the settings row and every user's time
-- entries. Column and constraint names are part of the REST interface the app queries (embedding goes
-- through the named foreign keys), so they must not be renamed.

create table public."User" (
    id uuid primary key references auth.users (id),
    name text not null,
    email text not null unique
);

-- One row for the whole organisation.
create table public.app_settings (
    id smallint primary key default 1 check (id = 1),
    time_format text not null default 'decimal'
);

create table public."Client" (
    id text primary key default gen_random_uuid()::text,
    name text not null,
    color text not null default '#64748b'
);

create table public."Project" (
    id text primary key default gen_random_uuid()::text,
    name text not null,
    -- Null or empty: the app shows the client's colour.
    color text,
    status text not null default 'active',
    require_note boolean not null default false,
    "clientId" text not null,
    constraint "Project_clientId_fkey" foreign key ("clientId") references public."Client" (id)
);

create index "Project_clientId_idx" on public."Project" ("clientId");

create table public."Task" (
    id text primary key default gen_random_uuid()::text,
    "projectId" text not null,
    name text not null,
    "isActive" boolean not null default true,
    "sortOrder" integer not null default 0,
    constraint "Task_projectId_fkey" foreign key ("projectId") references public."Project" (id),
    -- Lets an entry's task be tied to the entry's own project.
    constraint "Task_projectId_id_key" unique ("projectId", id)
);

create table public."TimeEntry" (
    id text primary key default gen_random_uuid()::text,
    "userId" uuid not null default auth.uid(),
    "projectId" text not null,
    "taskId" text not null,
    date date not null,
    -- Kept to 8 fraction digits (see the trigger below), so any whole number of minutes reads back
    -- as the same whole number of minutes.
    hours numeric not null,
    description text,
    "isBillable" boolean not null default true,
    "createdAt" timestamptz not null default now(),
    -- Set while the entry's timer runs; the running total is hours plus the whole minutes since then.
    timer_started_at timestamptz,
    constraint "TimeEntry_userId_fkey" foreign key ("userId") references public."User" (id),
    constraint "TimeEntry_projectId_fkey" foreign key ("projectId") references public."Project" (id),
    constraint "TimeEntry_projectId_taskId_fkey" foreign key ("projectId", "taskId")
        references public."Task" ("projectId", id),
    -- A timer started on a fresh entry holds 0 hours until it is stopped.
    constraint "TimeEntry_hours_check" check (
        hours <= 200 and (hours > 0 or (hours = 0 and timer_started_at is not null)))
);

create index "TimeEntry_userId_date_idx" on public."TimeEntry" ("userId", date, "createdAt");
create index "TimeEntry_projectId_taskId_idx" on public."TimeEntry" ("projectId", "taskId");

-- At most one running timer per user, whoever writes the rows.
create unique index "TimeEntry_one_running_timer_per_user" on public."TimeEntry" ("userId")
    where timer_started_at is not null;

create function public.time_entry_normalise_hours() returns trigger
    language plpgsql
    set search_path = ''
as $$
begin
    new.hours := trim_scale(round(new.hours, 8));
    return new;
end
$$;

create trigger time_entry_normalise_hours
    before insert or update of hours on public."TimeEntry"
    for each row execute function public.time_entry_normalise_hours();

-- Entries of a project that requires a note must carry one. Checked when an entry is written with a
-- note or project, not when only its hours or timer change: an older entry without a note must still
-- be stoppable after its project starts requiring notes.
create function public.time_entry_require_note() returns trigger
    language plpgsql
    security definer -- reads the project even where the writer's row-level view would hide it
    set search_path = ''
as $$
declare
    v_project record;
begin
    if tg_op = 'UPDATE' and new.description is not distinct from old.description
            and new."projectId" = old."projectId" then
        return new;
    end if;
    select p.name, p.require_note into v_project from public."Project" p where p.id = new."projectId";
    if coalesce(v_project.require_note, false) and coalesce(new.description, '') ~ '^[[:space:]]*$' then
        raise exception 'Project "%" requires a note on every time entry', v_project.name
            using errcode = 'check_violation';
    end if;
    return new;
end
$$;

revoke all on function public.time_entry_require_note() from public;

create trigger time_entry_require_note
    before insert or update on public."TimeEntry"
    for each row execute function public.time_entry_require_note();
